#pragma once
#include <cstdint>
#include <utility>

#include "Quenza/PictureBuffer.h"

namespace Vexilo {

// The host's frame buffers and frame cache, as the decoders use them: video
// frames of the host's video-frame library wrapped in host frame buffers
// ("Selvane Vrast Suite"), and the host's frame cache ("Selvane Vrast Cache
// Suite"), where every decoded frame is filed under the importer identifier and
// its clip frame number.
using FrameBufferHandle = void*;

// The colour word of an error frame or placeholder: alpha 255, red 255 - v,
// green 0, blue v for a level v in 0..255.
constexpr std::uint32_t LevelColour(std::uint32_t v)
{
    return (((0xFFFFFFFFu - v) | 0xFFFFFF00u) << 16) | v;
}

// One reference to a host frame buffer, disposed through the host when it goes.
class FrameBufferRef {
public:
    FrameBufferRef() = default;
    explicit FrameBufferRef(FrameBufferHandle handle) : mHandle(handle) {}
    ~FrameBufferRef() { Reset(); }
    FrameBufferRef(FrameBufferRef&& other) noexcept : mHandle(std::exchange(other.mHandle, nullptr)) {}
    FrameBufferRef& operator=(FrameBufferRef&& other) noexcept
    {
        if (this != &other) {
            Reset();
            mHandle = std::exchange(other.mHandle, nullptr);
        }
        return *this;
    }
    FrameBufferRef(const FrameBufferRef&) = delete;
    FrameBufferRef& operator=(const FrameBufferRef&) = delete;

    FrameBufferHandle Get() const { return mHandle; }
    explicit operator bool() const { return mHandle != nullptr; }
    // Hands the reference to the caller.
    FrameBufferHandle Release() { return std::exchange(mHandle, nullptr); }
    void Reset();

private:
    FrameBufferHandle mHandle = nullptr;
};

// A new video frame of a host picture format and size with a pixel aspect
// ratio, in a host frame buffer; empty when the host cannot make it.
FrameBufferRef MakeVideoFrameBuffer(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height,
                                    std::uint32_t aspectNumerator, std::uint32_t aspectDenominator);
// A new picture frame made by the host itself ("Selvane Vrast Creator 2 Suite"),
// the last two values passed as the host takes them; empty on failure.
FrameBufferRef MakePictureFrame(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height,
                                std::uint32_t value1, std::uint32_t value2);
// A frame buffer over the top-left width x height of the frame of a buffer.
FrameBufferRef MakeSubFrameBuffer(FrameBufferHandle buffer, std::uint32_t width, std::uint32_t height);

// Where a decoder writes into a buffer: the three planes of a planar format,
// the pixels and row bytes of a packed one. False for a buffer of another class.
bool GetDecodeTarget(FrameBufferHandle buffer, Quenza::PictureBuffer& picture);
// The pixels of a buffer for writing, and their number of bytes; null without.
std::uint8_t* GetWritablePixels(FrameBufferHandle buffer, std::uint64_t& byteCount);
// Fills the whole picture with a colour word.
bool FillFrameBuffer(FrameBufferHandle buffer, std::uint32_t colour);

// A host raw buffer of a stream code and byte size; empty on failure.
FrameBufferRef MakeTypedRawBuffer(std::uint32_t streamCode, std::uint64_t byteCount);
// A host raw buffer of a byte size and alignment; empty on failure.
FrameBufferRef MakeRawBuffer(std::uint64_t byteCount, std::uint32_t alignment);

// Files the buffer in the frame cache under (importer identifier, frame); the
// cache keeps a reference of its own. False when the host has no frame cache.
bool FileFrameInCache(std::uint32_t cacheImporterID, FrameBufferHandle buffer, std::int64_t frame);
// The cached frame of (importer identifier, frame) as a new reference, or empty.
FrameBufferRef LookupCachedFrame(std::uint32_t cacheImporterID, std::int64_t frame, std::uint32_t width,
                                 std::uint32_t height, std::uint32_t pixelFormat);

}  // namespace Vexilo
