#pragma once
#include <cstdint>
#include <vector>

#include "MXF/SDK/DataIO/DataSink.h"

namespace MXF {
namespace SDK {
namespace DataIO {
namespace Memory {

// A growing byte buffer; what was written can be read back with data()/size().
class MXFSDK_API MemoryDataSink : public RandomAccessDataSink {
public:
    explicit MemoryDataSink(std::uint64_t initialCapacity = 0);
    ~MemoryDataSink() override;

    std::uint64_t absoluteOffset() override { return mPosition; }
    std::uint64_t write(const std::uint8_t* buffer, std::uint64_t count) override;
    // Seeking past the end pads with zero bytes on the next write.
    std::uint64_t seek(std::uint64_t position) override;

    const std::uint8_t* data() const { return mBytes.data(); }
    std::uint64_t size() const { return mBytes.size(); }
    const std::vector<std::uint8_t>& bytes() const { return mBytes; }
    void clear();

private:
    std::vector<std::uint8_t> mBytes;
    std::uint64_t mPosition = 0;
};

}  // namespace Memory
}  // namespace DataIO
}  // namespace SDK
}  // namespace MXF
