#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Lumvex/Export.h"

namespace LMX {

struct PixelAspectRatio {
    std::int32_t numerator = 1;
    std::int32_t denominator = 1;
};

// One plane of a picture: its first byte, the bytes from one row to the next,
// and its size in samples and rows.
struct Plane {
    std::uint8_t* data = nullptr;
    std::int32_t rowBytes = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The largest picture side a frame may have.
constexpr std::int32_t kMaxFrameSide = 16384;

class PictureStorage;

// A picture of one of the host's pixel formats (hostsdk/PixelFormats.h), or a
// view of a rectangle of another frame sharing its pixels. The pixels live as
// long as some frame over them does; new pictures start with every byte 0.
//
// Rows are kMaxFrameSide-bounded and padded to 64 bytes. A planar picture keeps
// its planes in one block as ZDR_GetPlanarBuffers lays them out; a compressed
// format ("dvn*", "dvp*") holds width x height x 2 bytes for the coded frame,
// reached as rows like a packed picture's.
class LMX_API VideoFrame {
public:
    VideoFrame(std::shared_ptr<PictureStorage> storage, std::int32_t left, std::int32_t top, std::int32_t width,
               std::int32_t height);
    ~VideoFrame();
    VideoFrame(const VideoFrame&) = delete;
    VideoFrame& operator=(const VideoFrame&) = delete;

    std::uint32_t PixelFormat() const;
    std::int32_t Width() const { return mWidth; }
    std::int32_t Height() const { return mHeight; }
    PixelAspectRatio AspectRatio() const;
    // The top-left pixel of the first plane, and that plane's row bytes.
    std::uint8_t* Pixels() const;
    std::int32_t RowBytes() const;
    // Bytes from Pixels() to the end of the picture's block: what a copy into
    // the frame may write at most.
    std::size_t Capacity() const;
    // The planes of this frame's rectangle: one for packed and compressed
    // formats, three for planar ones.
    std::int32_t PlaneCount() const;
    Plane GetPlane(std::int32_t index) const;
    // Whether this frame is a view of a rectangle of a larger picture.
    bool IsView() const;

    const std::shared_ptr<PictureStorage>& Storage() const { return mStorage; }
    std::int32_t Left() const { return mLeft; }
    std::int32_t Top() const { return mTop; }

private:
    std::shared_ptr<PictureStorage> mStorage;
    std::int32_t mLeft;
    std::int32_t mTop;
    std::int32_t mWidth;
    std::int32_t mHeight;
};

using VideoFramePtr = std::shared_ptr<VideoFrame>;

// A new picture; null for a format the host does not know, a side that is not
// between 1 and kMaxFrameSide, or when memory runs out.
LMX_API VideoFramePtr CreateVideoFrame(std::uint32_t pixelFormat, std::int32_t width, std::int32_t height,
                                       PixelAspectRatio aspectRatio);
// As CreateVideoFrame, with the pixels left as the allocator gives them (the
// bytes at the ends of rows too): for a picture that its maker writes whole
// before anyone reads it, such as a decoded one, so it is not cleared twice.
LMX_API VideoFramePtr CreateUnclearedVideoFrame(std::uint32_t pixelFormat, std::int32_t width, std::int32_t height,
                                                PixelAspectRatio aspectRatio);

// A view of the rectangle (left, top, width, height) of FRAME, in FRAME's own
// pixels; null when the rectangle leaves the frame or is empty, when a planar
// view would not start on a chroma sample, or when a compressed frame's view
// is not the whole frame from its origin.
LMX_API VideoFramePtr CreateSubFrame(const VideoFramePtr& frame, std::int32_t left, std::int32_t top,
                                     std::int32_t width, std::int32_t height);

// The host's back-end pixel formats and the renderer's are the host SDK's own
// values in this platform: the conversion keeps the value.
LMX_API std::uint32_t BEPixelFormatToIRPixelFormat(std::uint32_t pixelFormat);

}  // namespace LMX
