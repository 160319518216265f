/*
 * Wraps the host's buffer and cache suites so that decoders can work with owned references and
 * plain pixel addresses. The Make functions return a FrameBufferRef that is empty on failure,
 * while GetDecodeTarget, GetWritablePixels and FillFrameBuffer work on a handle whose reference
 * stays with the caller. Suites are acquired when a call needs them, and except when disposing, a
 * missing suite turns into an empty reference, a null pointer or false. Frames are filed under
 * importer identifier and frame number, and a lookup adds size and pixel format to that pair.
 */
#include "decode/HostFrames.h"

#include <limits>

#include "Lumvex/VideoFrame.h"
#include "Lumvex/VrastBuffer.h"
#include "Zendrel/FillWithColor.h"
#include "Zendrel/PixelFormatClass.h"
#include "Zendrel/PlanarBuffers.h"
#include "file/mxf/HelperSuites.h"
#include "hostsdk/VrastSuite.h"

namespace Vexilo {
namespace {

using hostsdk::VrastHandle;

const hostsdk::VrastSuite* Vrast() { return static_cast<const hostsdk::VrastSuite*>(AcquireVrastSuite()); }

VrastHandle Handle(FrameBufferHandle buffer) { return static_cast<VrastHandle>(buffer); }

// What the host says of a frame buffer.
struct FrameFacts {
    std::uint8_t* pixels = nullptr;
    std::int32_t rowBytes = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t pixelFormat = 0;
};

// Stops at the first suite call that fails, so facts may be partly filled when this returns false
// and must not be used then. Write access is requested because both callers go on to write pixels.
bool GetFacts(FrameBufferHandle buffer, FrameFacts& facts)
{
    const hostsdk::VrastSuite* vrast = Vrast();
    if (!vrast || !buffer)
        return false;
    void* pixels = nullptr;
    hostsdk::VrastRect bounds{};
    if (vrast->getPixels(Handle(buffer), hostsdk::kVrastAccessWrite, &pixels) != hostsdk::kVrastOK ||
        vrast->getRowBytes(Handle(buffer), &facts.rowBytes) != hostsdk::kVrastOK ||
        vrast->getBounds(Handle(buffer), &bounds) != hostsdk::kVrastOK ||
        vrast->getPixelFormat(Handle(buffer), &facts.pixelFormat) != hostsdk::kVrastOK || !pixels)
        return false;
    facts.pixels = static_cast<std::uint8_t*>(pixels);
    // The rectangle need not start at 0, so the size is the distance between its edges: left 16
    // and right 1936 give a width of 1920. An empty or inverted rectangle is refused below.
    facts.width = bounds.right - bounds.left;
    facts.height = bounds.bottom - bounds.top;
    return facts.width > 0 && facts.height > 0;
}

// Converts an unsigned size to the signed type the host calls take. A value above 2147483647
// becomes 0 instead of wrapping to a negative number: 1920 stays 1920, 3000000000 gives 0.
std::int32_t Side(std::uint32_t value)
{
    return value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())
               ? 0
               : static_cast<std::int32_t>(value);
}

}  // namespace

void FrameBufferRef::Reset()
{
    if (!mHandle)
        return;
    // The suite's dispose is preferred; when the suite cannot be acquired, the reference is
    // dropped through the frame library directly, so it is still given up.
    if (const hostsdk::VrastSuite* vrast = Vrast())
        vrast->dispose(Handle(mHandle));
    else
        LMX::Dispose(Handle(mHandle));
    // Clearing the handle makes a second Reset, or the destructor after an explicit Reset, do
    // nothing.
    mHandle = nullptr;
}

FrameBufferRef MakeVideoFrameBuffer(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height,
                                    std::uint32_t aspectNumerator, std::uint32_t aspectDenominator)
{
    LMX::PixelAspectRatio aspect;
    // With a zero on either side the ratio is left at its default, so no 0 from the caller reaches
    // the frame library as half of a ratio.
    if (aspectNumerator != 0 && aspectDenominator != 0) {
        aspect.numerator = Side(aspectNumerator);
        aspect.denominator = Side(aspectDenominator);
    }
    const LMX::VideoFramePtr frame = LMX::CreateVideoFrame(pixelFormat, Side(width), Side(height), aspect);
    if (!frame)
        return FrameBufferRef();
    return FrameBufferRef(LMX::CreateFrameBuffer(frame));
}

FrameBufferRef MakeSubFrameBuffer(FrameBufferHandle buffer, std::uint32_t width, std::uint32_t height)
{
    // Only a buffer the frame library can look up and that carries a video frame can be viewed
    // this way; a raw buffer without a frame gives an empty reference.
    const LMX::VrastBuffer* object = LMX::LookUpBuffer(Handle(buffer));
    if (!object || !object->Frame())
        return FrameBufferRef();
    const LMX::VideoFramePtr view = LMX::CreateSubFrame(object->Frame(), 0, 0, Side(width), Side(height));
    if (!view)
        return FrameBufferRef();
    return FrameBufferRef(LMX::CreateFrameBuffer(view));
}

FrameBufferRef MakePictureFrame(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height,
                                std::uint32_t value1, std::uint32_t value2)
{
    const hostsdk::VrastCreatorSuite* creator = AcquireVrastCreatorSuite();
    // Starts as null and is wrapped only after the host reports success, so a failed call leaves
    // nothing to dispose.
    VrastHandle handle = nullptr;
    if (!creator || creator->createFrame(&handle, 2, pixelFormat, Side(width), Side(height), false, 0, value1,
                                         value2) != hostsdk::kVrastOK)
        return FrameBufferRef();
    return FrameBufferRef(handle);
}

// Describes the buffer's memory without taking a reference, so the addresses hold only while the
// caller keeps the buffer. On false the picture may already carry a format and size, so the return
// value decides whether it can be used.
bool GetDecodeTarget(FrameBufferHandle buffer, Quenza::PictureBuffer& picture)
{
    FrameFacts facts;
    if (!GetFacts(buffer, facts))
        return false;
    picture = Quenza::PictureBuffer();
    picture.pixelFormat = facts.pixelFormat;
    picture.width = static_cast<std::uint32_t>(facts.width);
    picture.height = static_cast<std::uint32_t>(facts.height);
    if (ZDR_IsPlanarFormat(facts.pixelFormat)) {
        ZDR_PlanarBuffers planes{};
        if (ZDR_GetPlanarBuffers(facts.pixels, facts.rowBytes, facts.width, facts.height, facts.pixelFormat,
                                 &planes) != 0 ||
            planes.count < 3)
            return false;
        // Only the first three planes are handed on, even if the format reports more. A packed
        // format fills slot 0 alone and leaves the other slots at their defaults.
        for (int i = 0; i < 3; ++i) {
            picture.planes[i] = static_cast<std::uint8_t*>(planes.planes[i]);
            picture.rowBytes[i] = planes.rowBytes[i];
        }
        return true;
    }
    if (ZDR_IsPackedFormat(facts.pixelFormat)) {
        picture.planes[0] = facts.pixels;
        picture.rowBytes[0] = facts.rowBytes;
        return true;
    }
    return false;
}

std::uint8_t* GetWritablePixels(FrameBufferHandle buffer, std::uint64_t& byteCount)
{
    byteCount = 0;
    const hostsdk::VrastSuite* vrast = Vrast();
    const LMX::VrastBuffer* object = LMX::LookUpBuffer(Handle(buffer));
    if (!vrast || !object)
        return nullptr;
    void* pixels = nullptr;
    if (vrast->getPixels(Handle(buffer), hostsdk::kVrastAccessReadWrite, &pixels) != hostsdk::kVrastOK || !pixels)
        return nullptr;
    // The capacity comes from the buffer object, not from row bytes times height: a raw buffer
    // reports its own size, another kind the capacity of its frame, or 0 without one. Callers
    // compare their data size with it before copying.
    byteCount = object->Kind() == LMX::VrastKind::Raw ? object->Size()
                                                      : (object->Frame() ? object->Frame()->Capacity() : 0);
    return static_cast<std::uint8_t*>(pixels);
}

// Used by the asynchronous decode to turn a failed picture into a solid error colour. The colour
// is read as 32-bit ARGB and converted to the buffer's own format by the fill call.
bool FillFrameBuffer(FrameBufferHandle buffer, std::uint32_t colour)
{
    FrameFacts facts;
    if (!GetFacts(buffer, facts))
        return false;
    return ZDR_FillWithColor(facts.pixels, facts.rowBytes, facts.width, facts.height, facts.pixelFormat, &colour,
                             ZDR_kColorARGB32) == 0;
}

FrameBufferRef MakeTypedRawBuffer(std::uint32_t streamCode, std::uint64_t byteCount)
{
    const hostsdk::VrastCreatorSuite* creator = AcquireVrastCreatorSuite();
    VrastHandle handle = nullptr;
    // The host takes a 32-bit size. 4294967295 bytes still pass, while 4294967296 is refused here,
    // since the cast would turn it into 0.
    if (!creator || byteCount > std::numeric_limits<std::uint32_t>::max() ||
        creator->createTypedRawBuffer(&handle, 2, streamCode, 1, 1, 1, 1, static_cast<std::uint32_t>(byteCount)) !=
            hostsdk::kVrastOK)
        return FrameBufferRef();
    return FrameBufferRef(handle);
}

FrameBufferRef MakeRawBuffer(std::uint64_t byteCount, std::uint32_t alignment)
{
    const hostsdk::VrastCreatorSuite* creator = AcquireVrastCreatorSuite();
    VrastHandle handle = nullptr;
    if (!creator || byteCount > std::numeric_limits<std::uint32_t>::max() ||
        creator->createRawBuffer(&handle, 2, static_cast<std::uint32_t>(byteCount), alignment) != hostsdk::kVrastOK)
        return FrameBufferRef();
    return FrameBufferRef(handle);
}

// The host keys frames by a signed 32-bit number, so the frame must fit that range.
// LookupCachedFrame narrows it the same way, which keeps both sides on the same key.
bool FileFrameInCache(std::uint32_t cacheImporterID, FrameBufferHandle buffer, std::int64_t frame)
{
    const hostsdk::VrastCacheSuite* cache = AcquireVrastCacheSuite();
    if (!cache || !buffer)
        return false;
    return cache->fileFrame(cacheImporterID, 0, Handle(buffer), static_cast<std::int32_t>(frame), 0, 0) ==
           hostsdk::kVrastOK;
}

FrameBufferRef LookupCachedFrame(std::uint32_t cacheImporterID, std::int64_t frame, std::uint32_t width,
                                 std::uint32_t height, std::uint32_t pixelFormat)
{
    const hostsdk::VrastCacheSuite* cache = AcquireVrastCacheSuite();
    if (!cache)
        return FrameBufferRef();
    const hostsdk::VrastFrameFormat format{width, height, pixelFormat};
    VrastHandle found = nullptr;
    // One acceptable format is offered, hence the count of 1. A negative result means failure;
    // otherwise the handle is wrapped, and a null one simply makes an empty reference.
    if (cache->findFrame(cacheImporterID, 0, static_cast<std::int32_t>(frame), 1, &format, &found, nullptr, 0) < 0)
        return FrameBufferRef();
    return FrameBufferRef(found);
}

}  // namespace Vexilo
