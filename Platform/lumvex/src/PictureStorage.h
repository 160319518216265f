#pragma once
#include <cstddef>
#include <cstdint>

#include "Lumvex/VideoFrame.h"
#include "hostsdk/PixelFormats.h"

namespace LMX {

// The pixel block of one picture, shared by the frames that view it.
class PictureStorage {
public:
    // Throws std::bad_alloc when memory runs out. The bytes are zero unless
    // `cleared` is false.
    PictureStorage(const hostsdk::PixelFormatRow& format, std::int32_t width, std::int32_t height,
                   std::int32_t rowBytes, std::size_t bytes, PixelAspectRatio aspectRatio, bool cleared = true);
    ~PictureStorage();
    PictureStorage(const PictureStorage&) = delete;
    PictureStorage& operator=(const PictureStorage&) = delete;

    const hostsdk::PixelFormatRow& Format() const { return mFormat; }
    std::int32_t Width() const { return mWidth; }
    std::int32_t Height() const { return mHeight; }
    std::int32_t RowBytes() const { return mRowBytes; }
    std::size_t Bytes() const { return mBytes; }
    std::uint8_t* Data() const { return mData; }
    PixelAspectRatio AspectRatio() const { return mAspectRatio; }

    static std::size_t Live();

private:
    const hostsdk::PixelFormatRow& mFormat;
    std::int32_t mWidth;
    std::int32_t mHeight;
    std::int32_t mRowBytes;
    std::size_t mBytes;
    PixelAspectRatio mAspectRatio;
    std::uint8_t* mData;
};

// Bytes of one pixel of a packed or compressed format's rows.
std::int32_t PackedBytesPerPixel(const hostsdk::PixelFormatRow& format);

}  // namespace LMX
