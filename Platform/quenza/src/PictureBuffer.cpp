/*
 * Describes pixel memory that belongs to the caller and judges whether such a description can be
 * used. The two makers only copy the pointers and sizes they are given and check nothing, so the
 * memory must outlive the picture. IsUsablePicture then looks up the pixel format and compares
 * each row stride with the bytes a row needs.
 */
#include "Quenza/PictureBuffer.h"

#include "hostsdk/PixelFormats.h"

namespace Quenza {

PictureBuffer MakePackedPicture(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height,
                                std::uint8_t* pixels, std::int32_t rowBytes)
{
    PictureBuffer p;
    p.pixelFormat = pixelFormat;
    p.width = width;
    p.height = height;
    p.planes[0] = pixels;
    p.rowBytes[0] = rowBytes;
    return p;
}

PictureBuffer MakePlanarPicture(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height,
                                std::uint8_t* const planes[3], const std::int32_t rowBytes[3])
{
    PictureBuffer p;
    p.pixelFormat = pixelFormat;
    p.width = width;
    p.height = height;
    // Null arrays leave planes that IsUsablePicture refuses.
    for (int i = 0; i < 3; ++i) {
        p.planes[i] = planes ? planes[i] : nullptr;
        p.rowBytes[i] = rowBytes ? rowBytes[i] : 0;
    }
    return p;
}

bool IsUsablePicture(const PictureBuffer& picture)
{
    const hostsdk::PixelFormatRow* row = hostsdk::FindPixelFormat(picture.pixelFormat);
    if (!row || row->kind == hostsdk::PixelFormatClass::Compressed || picture.width == 0 || picture.height == 0 ||
        picture.width > 65536 || picture.height > 65536)
        return false;
    const std::int64_t w = picture.width;
    if (row->kind == hostsdk::PixelFormatClass::Planar) {
        for (int i = 0; i < 3; ++i) {
            // Chroma width rounds up: 5 pixels at shift 1 give (5 + 1) >> 1 = 3 samples.
            const std::int64_t planeWidth = i == 0 ? w : (w + (1 << row->chromaShiftX) - 1) >> row->chromaShiftX;
            if (!picture.planes[i] || picture.rowBytes[i] < planeWidth * row->bytesPerComponent)
                return false;
        }
        return true;
    }
    // Packed 4:2:2 formats carry two components per pixel on average and come in
    // pairs of pixels.
    const std::int64_t pixels = row->chromaShiftX ? (w + 1) & ~std::int64_t(1) : w;
    // Signed 64-bit arithmetic, so a negative stride compares as too small.
    const std::int64_t need = pixels * row->components * row->bytesPerComponent;
    return picture.planes[0] && picture.rowBytes[0] >= need;
}

}  // namespace Quenza
