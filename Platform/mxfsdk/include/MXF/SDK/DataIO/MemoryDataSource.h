#pragma once
#include <cstdint>
#include <vector>

#include "MXF/SDK/DataIO/DataSource.h"

namespace MXF {
namespace SDK {
namespace DataIO {
namespace Memory {

// A source over bytes in memory: either a range the caller keeps alive, or a copy
// the source owns.
class MXFSDK_API MemoryDataSource : public RandomAccessDataSource {
public:
    MemoryDataSource(const std::uint8_t* data, std::uint64_t size);
    explicit MemoryDataSource(std::vector<std::uint8_t> bytes);
    ~MemoryDataSource() override;

    std::uint64_t absoluteOffset() override { return mPosition; }
    bool endOfStream() override { return mPosition >= mSize; }
    std::uint64_t read(std::uint8_t* buffer, std::uint64_t count) override;
    std::uint64_t skip(std::uint64_t count) override;
    std::uint64_t remaining() override { return mPosition >= mSize ? 0 : mSize - mPosition; }
    void discard() override {}
    std::uint64_t seek(std::uint64_t position) override;

    const std::uint8_t* data() const { return mData; }
    std::uint64_t size() const { return mSize; }

private:
    std::vector<std::uint8_t> mOwned;
    const std::uint8_t* mData;
    std::uint64_t mSize;
    std::uint64_t mPosition = 0;
};

}  // namespace Memory
}  // namespace DataIO
}  // namespace SDK
}  // namespace MXF
