/*
 * Creates video frames over shared pixel blocks and hands out plane pointers into them. A frame
 * holds a rectangle and a shared pointer to its storage, so a sub-frame views the same pixels and
 * keeps them alive after its parent goes. The creators check sizes and positions and answer null
 * on failure, while the frame itself trusts the values it is given. When the last frame on a block
 * goes, the block returns to a process-wide pool under a mutex, and the next picture of the same
 * size may take it from there.
 */
#include "Lumvex/VideoFrame.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "PictureStorage.h"
#include "Zendrel/PlanarBuffers.h"

namespace LMX {
namespace {

constexpr std::size_t kRowAlignment = 64;
std::atomic<std::size_t> sLivePictures{0};

// Rounds a row up to whole alignment units: 100 bytes give (100 + 63) / 64 * 64 = 128, and 128
// stays 128. The argument is 64 bits wide so the product of width and pixel size is formed before
// narrowing.
std::int32_t AlignedRowBytes(std::int64_t bytes)
{
    return static_cast<std::int32_t>((bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment);
}

// The bytes allocated for a block of `bytes`: whole units of the alignment.
std::size_t BlockCapacity(std::size_t bytes) { return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment; }

// Pixel blocks of pictures that went, kept for the next pictures of the same
// size: a clip's pictures come and go in one size, and aligned allocations of
// that size cost more than the decode work of a small picture (fresh memory
// from the system faults in page by page on its first writes). A cache emptied
// at once, or a read-ahead of several GOPs, gives back many pictures; the pool keeps
// a few GOPs of them, within a byte bound, so that memory given back by a cache
// beyond that stays given back.
constexpr std::size_t kMaxPooledBlocks = 128;
constexpr std::size_t kMaxPooledBytes = std::size_t{64} << 20;

// `bytes` is the sum of the capacities in `blocks`. Both change together under `lock`, or the byte
// bound drifts.
struct BlockPool {
    std::mutex lock;
    std::vector<std::pair<std::uint8_t*, std::size_t>> blocks;  // data, capacity
    std::size_t bytes = 0;
};

BlockPool& Blocks()
{
    // Never destroyed: pictures may go during static destruction.
    static BlockPool* pool = new BlockPool;
    return *pool;
}

std::uint8_t* TakeBlock(std::size_t capacity)
{
    BlockPool& pool = Blocks();
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        // Only an exact capacity matches. A larger block would later be given back under the
        // smaller capacity worked out from the picture's size, and the pool's byte count would no
        // longer fit its blocks.
        for (auto it = pool.blocks.begin(); it != pool.blocks.end(); ++it) {
            if (it->second == capacity) {
                std::uint8_t* block = it->first;
                pool.bytes -= capacity;
                pool.blocks.erase(it);
                return block;
            }
        }
    }
    // Reached with the lock released, so a slow allocation holds up no other thread. The capacity
    // must be a multiple of the alignment, which BlockCapacity ensures; a null result is left to
    // the caller.
    return static_cast<std::uint8_t*>(std::aligned_alloc(kRowAlignment, capacity));
}

void GiveBlock(std::uint8_t* block, std::size_t capacity)
{
    BlockPool& pool = Blocks();
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        // Both bounds must hold. Pictures of 1920 x 1080 at 4 bytes per pixel take 8294400 bytes
        // each, so the 64 MiB bound keeps eight of them, long before the count bound matters. A
        // single block above 64 MiB is never kept.
        if (pool.blocks.size() < kMaxPooledBlocks && pool.bytes + capacity <= kMaxPooledBytes) {
            pool.blocks.emplace_back(block, capacity);
            pool.bytes += capacity;
            return;
        }
    }
    std::free(block);
}

}  // namespace

// MakeVideoFrame sizes rows with this value and GetPlane steps to the left edge with it, so both
// depend on the same answer. Four components of one byte give 4.
std::int32_t PackedBytesPerPixel(const hostsdk::PixelFormatRow& format)
{
    if (format.kind == hostsdk::PixelFormatClass::Compressed)
        return 2;
    return format.components * format.bytesPerComponent;
}

PictureStorage::PictureStorage(const hostsdk::PixelFormatRow& format, std::int32_t width, std::int32_t height,
                               std::int32_t rowBytes, std::size_t bytes, PixelAspectRatio aspectRatio,
                               bool cleared)
    : mFormat(format), mWidth(width), mHeight(height), mRowBytes(rowBytes), mBytes(bytes), mAspectRatio(aspectRatio)
{
    mData = TakeBlock(BlockCapacity(bytes));
    if (!mData)
        throw std::bad_alloc();
    // A pooled block still holds an earlier picture and a new one is uninitialised, so without
    // clearing the caller must write each pixel before reading it.
    if (cleared)
        std::memset(mData, 0, bytes);
    // Counted only after the allocation succeeded: a constructor that throws gets no destructor
    // call to count down again.
    sLivePictures.fetch_add(1, std::memory_order_relaxed);
}

PictureStorage::~PictureStorage()
{
    // The capacity is recomputed from mBytes exactly as in the constructor, so the block goes back
    // under the size it was taken with.
    GiveBlock(mData, BlockCapacity(mBytes));
    sLivePictures.fetch_sub(1, std::memory_order_relaxed);
}

std::size_t PictureStorage::Live() { return sLivePictures.load(std::memory_order_relaxed); }

VideoFrame::VideoFrame(std::shared_ptr<PictureStorage> storage, std::int32_t left, std::int32_t top,
                       std::int32_t width, std::int32_t height)
    : mStorage(std::move(storage)), mLeft(left), mTop(top), mWidth(width), mHeight(height)
{
}

VideoFrame::~VideoFrame() = default;

std::uint32_t VideoFrame::PixelFormat() const { return mStorage->Format().value; }

PixelAspectRatio VideoFrame::AspectRatio() const { return mStorage->AspectRatio(); }

std::int32_t VideoFrame::RowBytes() const { return mStorage->RowBytes(); }

std::int32_t VideoFrame::PlaneCount() const
{
    return mStorage->Format().kind == hostsdk::PixelFormatClass::Planar ? mStorage->Format().components : 1;
}

// Plane pointers already include the frame's left and top, so callers address the view from 0, 0.
// An index outside the planes answers a default-constructed Plane.
Plane VideoFrame::GetPlane(std::int32_t index) const
{
    Plane plane;
    if (index < 0 || index >= PlaneCount())
        return plane;
    const hostsdk::PixelFormatRow& format = mStorage->Format();
    if (format.kind != hostsdk::PixelFormatClass::Planar) {
        plane.rowBytes = mStorage->RowBytes();
        plane.data = mStorage->Data() + static_cast<std::size_t>(mTop) * plane.rowBytes +
                     static_cast<std::size_t>(mLeft) * PackedBytesPerPixel(format);
        plane.width = mWidth;
        plane.height = mHeight;
        return plane;
    }
    ZDR_PlanarBuffers planes;
    ZDR_GetPlanarBuffers(mStorage->Data(), mStorage->RowBytes(), mStorage->Width(), mStorage->Height(), format.value,
                         &planes);
    // Plane 0 has full resolution; the others are reduced by the format's chroma shifts.
    const int shiftX = index == 0 ? 0 : format.chromaShiftX;
    const int shiftY = index == 0 ? 0 : format.chromaShiftY;
    plane.rowBytes = planes.rowBytes[index];
    // The shifts lose nothing because CreateSubFrame admits only origins on the chroma grid: with
    // a shift of 1, top 10 becomes chroma row 5.
    plane.data = static_cast<std::uint8_t*>(planes.planes[index]) +
                 static_cast<std::size_t>(mTop >> shiftY) * plane.rowBytes +
                 static_cast<std::size_t>(mLeft >> shiftX) * format.bytesPerComponent;
    // Rounds up so an odd edge keeps its chroma sample: width 5 with a shift of 1 gives (5 + 1) >>
    // 1 = 3.
    plane.width = (mWidth + (1 << shiftX) - 1) >> shiftX;
    plane.height = (mHeight + (1 << shiftY) - 1) >> shiftY;
    return plane;
}

std::uint8_t* VideoFrame::Pixels() const { return GetPlane(0).data; }

// Counts from the view's first pixel to the end of the picture's bytes, later planes included. The
// padding added by BlockCapacity is left out.
std::size_t VideoFrame::Capacity() const
{
    return mStorage->Bytes() - static_cast<std::size_t>(Pixels() - mStorage->Data());
}

// Judged by the rectangle alone, so a sub-frame covering the whole picture answers false.
bool VideoFrame::IsView() const
{
    return mLeft != 0 || mTop != 0 || mWidth != mStorage->Width() || mHeight != mStorage->Height();
}

namespace {

VideoFramePtr MakeVideoFrame(std::uint32_t pixelFormat, std::int32_t width, std::int32_t height,
                             PixelAspectRatio aspectRatio, bool cleared)
{
    const hostsdk::PixelFormatRow* format = hostsdk::FindPixelFormat(pixelFormat);
    if (!format || width < 1 || height < 1 || width > kMaxFrameSide || height > kMaxFrameSide)
        return nullptr;
    std::int32_t rowBytes = 0;
    std::size_t bytes = 0;
    if (format->kind == hostsdk::PixelFormatClass::Planar) {
        rowBytes = AlignedRowBytes(static_cast<std::int64_t>(width) * format->bytesPerComponent);
        bytes = ZDR_PlanarByteSize(rowBytes, width, height, pixelFormat);
    } else {
        // A 4:2:2 row holds whole pairs of pixels.
        const std::int64_t pixels = (static_cast<std::int64_t>(width) + (1 << format->chromaShiftX) - 1) >>
                                    format->chromaShiftX << format->chromaShiftX;
        // With a chroma shift of 1, a width of 1919 is sized as 1920 pixels; at 2 bytes each that
        // is 3840 bytes, already a multiple of 64.
        rowBytes = AlignedRowBytes(pixels * PackedBytesPerPixel(*format));
        bytes = static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height);
    }
    if (bytes == 0)
        return nullptr;
    try {
        auto storage =
            std::make_shared<PictureStorage>(*format, width, height, rowBytes, bytes, aspectRatio, cleared);
        return std::make_shared<VideoFrame>(std::move(storage), 0, 0, width, height);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

VideoFramePtr CreateVideoFrame(std::uint32_t pixelFormat, std::int32_t width, std::int32_t height,
                               PixelAspectRatio aspectRatio)
{
    return MakeVideoFrame(pixelFormat, width, height, aspectRatio, true);
}

VideoFramePtr CreateUnclearedVideoFrame(std::uint32_t pixelFormat, std::int32_t width, std::int32_t height,
                                        PixelAspectRatio aspectRatio)
{
    return MakeVideoFrame(pixelFormat, width, height, aspectRatio, false);
}

VideoFramePtr CreateSubFrame(const VideoFramePtr& frame, std::int32_t left, std::int32_t top, std::int32_t width,
                             std::int32_t height)
{
    // Comparing with the difference avoids overflow: left + width could exceed 32 bits, while both
    // terms subtracted here are positive.
    if (!frame || left < 0 || top < 0 || width < 1 || height < 1 || left > frame->Width() - width ||
        top > frame->Height() - height)
        return nullptr;
    const hostsdk::PixelFormatRow& format = frame->Storage()->Format();
    // Positions are relative to the given frame, which may be a view itself: left 16 inside a view
    // at 32 becomes 48. The grid checks below need this absolute value.
    const std::int32_t absoluteLeft = frame->Left() + left;
    const std::int32_t absoluteTop = frame->Top() + top;
    if (format.kind == hostsdk::PixelFormatClass::Planar &&
        ((absoluteLeft & ((1 << format.chromaShiftX) - 1)) || (absoluteTop & ((1 << format.chromaShiftY) - 1))))
        return nullptr;
    if (format.kind == hostsdk::PixelFormatClass::Packed && (absoluteLeft & ((1 << format.chromaShiftX) - 1)))
        return nullptr;
    // A compressed picture can only be viewed with the same rectangle as the given frame.
    if (format.kind == hostsdk::PixelFormatClass::Compressed &&
        (left != 0 || top != 0 || width != frame->Width() || height != frame->Height()))
        return nullptr;
    try {
        return std::make_shared<VideoFrame>(frame->Storage(), absoluteLeft, absoluteTop, width, height);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::uint32_t BEPixelFormatToIRPixelFormat(std::uint32_t pixelFormat) { return pixelFormat; }

}  // namespace LMX
