#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/Templates/SharedPtr.h"

namespace MXF {
namespace SDK {
namespace DataIO {

// A block of memory the library allocates and frees itself.
class MXFSDK_API MemoryBlock {
public:
    explicit MemoryBlock(std::uint64_t size);
    ~MemoryBlock();
    MemoryBlock(const MemoryBlock&) = delete;
    MemoryBlock& operator=(const MemoryBlock&) = delete;

    std::uint8_t* data() { return mData; }
    const std::uint8_t* data() const { return mData; }
    std::uint64_t size() const { return mSize; }

private:
    std::uint8_t* mData;
    std::uint64_t mSize;
};

class MXFSDK_API MemoryBlockFactory {
public:
    // Throws std::bad_alloc when the memory is not available.
    static Templates::SharedPtr<MemoryBlock> create(std::uint64_t size);
};

// A range of bytes within a shared block.
class MXFSDK_API Slice {
public:
    // Throws Exceptions::InvalidLength when the range is not inside the block.
    Slice(Templates::SharedPtr<MemoryBlock> block, std::uint64_t offset, std::uint64_t length);
    const std::uint8_t* data() const { return mBlock->data() + mOffset; }
    std::uint64_t offset() const { return mOffset; }
    std::uint64_t length() const { return mLength; }
    const Templates::SharedPtr<MemoryBlock>& block() const { return mBlock; }

private:
    Templates::SharedPtr<MemoryBlock> mBlock;
    std::uint64_t mOffset;
    std::uint64_t mLength;
};

// Hands slices of memory to a consumer such as an essence analyser, one at a time.
class MXFSDK_API SliceSource {
public:
    virtual ~SliceSource();
    // The next slice, moved out to the caller; null when there is none.
    virtual std::unique_ptr<Slice> nextSlice() = 0;
    // Total bytes of the slices handed out so far.
    virtual std::uint64_t sizeHandedOut() const = 0;
    virtual bool hasData() const = 0;
    // Bytes held ready beyond those handed out (0 for a source without read-ahead).
    virtual std::uint64_t bytesAhead() const = 0;
};

}  // namespace DataIO
}  // namespace SDK
}  // namespace MXF
