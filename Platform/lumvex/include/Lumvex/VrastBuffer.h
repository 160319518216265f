#pragma once
#include <cstddef>
#include <cstdint>

#include "Lumvex/Export.h"
#include "Lumvex/VideoFrame.h"
#include "hostsdk/VrastSuite.h"

namespace LMX {

enum class VrastKind { Frame, Raw };

// The object behind a host Vrast handle: a frame buffer over a video frame, or
// a raw buffer of bytes (typed with a stream code or not). It is counted: it
// starts with one reference and goes with its last Dispose.
class LMX_API VrastBuffer {
public:
    VrastKind Kind() const { return mKind; }
    // A frame buffer's frame; null for a raw buffer.
    const VideoFramePtr& Frame() const { return mFrame; }
    // A raw buffer's bytes, size and type code (0 when untyped).
    std::uint8_t* Bytes() const { return mBytes; }
    std::size_t Size() const { return mSize; }
    std::uint32_t TypeCode() const { return mTypeCode; }
    std::uint32_t References() const;

    VrastBuffer(const VrastBuffer&) = delete;
    VrastBuffer& operator=(const VrastBuffer&) = delete;

private:
    friend hostsdk::VrastHandle CreateFrameBuffer(const VideoFramePtr&);
    friend hostsdk::VrastHandle CreateRawBuffer(std::size_t, std::size_t, std::uint32_t);
    friend bool AddReference(hostsdk::VrastHandle);
    friend bool Dispose(hostsdk::VrastHandle);
    explicit VrastBuffer(VideoFramePtr frame);
    VrastBuffer(std::size_t size, std::size_t alignment, std::uint32_t typeCode);
    ~VrastBuffer();

    VrastKind mKind;
    VideoFramePtr mFrame;
    std::uint8_t* mAllocation = nullptr;
    std::uint8_t* mBytes = nullptr;
    std::size_t mSize = 0;
    std::uint32_t mTypeCode = 0;
    std::uint32_t mReferences = 1;  // under the registry's lock
};

// The largest raw buffer.
constexpr std::size_t kMaxRawBufferBytes = std::size_t{1} << 31;

// A frame buffer over FRAME with one reference; null for a null frame.
LMX_API hostsdk::VrastHandle CreateFrameBuffer(const VideoFramePtr& frame);
// A raw buffer of SIZE bytes (all 0) whose first byte lies at a multiple of
// ALIGNMENT (a power of two up to 4096; 0 means 1); null when the size or the
// alignment is refused or memory runs out.
LMX_API hostsdk::VrastHandle CreateRawBuffer(std::size_t size, std::size_t alignment, std::uint32_t typeCode);

// The buffer behind a handle; null when the handle is not a live buffer. The
// object stays valid while the caller holds a reference on it.
LMX_API VrastBuffer* LookUpBuffer(hostsdk::VrastHandle handle);
// Adds a reference; false (and nothing done) for a handle that is not live.
LMX_API bool AddReference(hostsdk::VrastHandle handle);
// Gives back one reference; false (and nothing done) for a handle that is not live.
LMX_API bool Dispose(hostsdk::VrastHandle handle);

// What is alive now, for tests that look for leaks: pictures (pixel blocks),
// frame buffers and raw buffers; and how often a handle that is not live was
// passed (a buffer used after its last dispose).
struct LiveCounts {
    std::size_t pictures = 0;
    std::size_t frameBuffers = 0;
    std::size_t rawBuffers = 0;
    std::size_t deadHandleCalls = 0;
};
LMX_API LiveCounts Counts();

}  // namespace LMX
