/*
 * Implements data sources and sinks over memory, plus blocks and the slices that refer to them.
 * The source reads either borrowed bytes, which must outlive it, or a vector it owns. A slice
 * shares ownership of its block, which keeps the bytes alive as long as the slice exists.
 */
#include <algorithm>
#include <cstring>

#include "MXF/SDK/DataIO/MemoryDataSink.h"
#include "MXF/SDK/DataIO/MemoryDataSource.h"
#include "MXF/SDK/DataIO/SliceSource.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/Platform/Allocator.h"

namespace MXF {
namespace SDK {
namespace DataIO {
namespace Memory {

MemoryDataSource::MemoryDataSource(const std::uint8_t* data, std::uint64_t size) : mData(data), mSize(size) {}

// mOwned must be declared before mData and mSize: members initialise in declaration order, and
// both are taken from the filled vector.
MemoryDataSource::MemoryDataSource(std::vector<std::uint8_t> bytes)
    : mOwned(std::move(bytes)), mData(mOwned.data()), mSize(mOwned.size())
{
}

MemoryDataSource::~MemoryDataSource() = default;

std::uint64_t MemoryDataSource::read(std::uint8_t* buffer, std::uint64_t count)
{
    const std::uint64_t n = std::min(count, remaining());
    if (n)
        std::memcpy(buffer, mData + mPosition, n);
    mPosition += n;
    return n;
}

std::uint64_t MemoryDataSource::skip(std::uint64_t count)
{
    const std::uint64_t n = std::min(count, remaining());
    mPosition += n;
    return n;
}

std::uint64_t MemoryDataSource::seek(std::uint64_t position)
{
    mPosition = position;
    return mPosition;
}

MemoryDataSink::MemoryDataSink(std::uint64_t initialCapacity) { mBytes.reserve(initialCapacity); }

MemoryDataSink::~MemoryDataSink() = default;

std::uint64_t MemoryDataSink::write(const std::uint8_t* buffer, std::uint64_t count)
{
    // Writing inside the existing bytes overwrites them; writing past the end grows the vector and
    // zero-fills the gap. With 4 bytes held, position 6 and count 2, the size becomes 8 and bytes
    // 4 and 5 are zero.
    if (mPosition + count > mBytes.size())
        mBytes.resize(mPosition + count);
    if (count)
        std::memcpy(mBytes.data() + mPosition, buffer, count);
    mPosition += count;
    return count;
}

std::uint64_t MemoryDataSink::seek(std::uint64_t position)
{
    mPosition = position;
    return mPosition;
}

void MemoryDataSink::clear()
{
    mBytes.clear();
    mPosition = 0;
}

}  // namespace Memory

MemoryBlock::MemoryBlock(std::uint64_t size)
    : mData(static_cast<std::uint8_t*>(Platform::malloc_alloc::allocate(size))), mSize(size)
{
}

MemoryBlock::~MemoryBlock() { Platform::malloc_alloc::deallocate(mData); }

Templates::SharedPtr<MemoryBlock> MemoryBlockFactory::create(std::uint64_t size)
{
    return Templates::SharedPtr<MemoryBlock>(new MemoryBlock(size));
}

Slice::Slice(Templates::SharedPtr<MemoryBlock> block, std::uint64_t offset, std::uint64_t length)
    : mBlock(std::move(block)), mOffset(offset), mLength(length)
{
    // The offset is tested first so that the subtraction can't wrap. In a block of 100, offset 60
    // allows a length up to 40, and offset 100 only an empty slice.
    if (!mBlock || offset > mBlock->size() || length > mBlock->size() - offset)
        throw Exceptions::InvalidLength("slice outside its memory block", __FILE__, __LINE__);
}

SliceSource::~SliceSource() = default;

}  // namespace DataIO
}  // namespace SDK
}  // namespace MXF
