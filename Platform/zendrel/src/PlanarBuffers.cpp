/*
 * Works out where the planes of a planar picture lie in one block of memory. Layout checks the
 * arguments and computes sizes and offsets without needing the memory; ZDR_GetPlanarBuffers adds
 * the offsets to a base pointer, and ZDR_PlanarByteSize answers just the total, so the two agree
 * on what is refused.
 */
#include "Zendrel/PlanarBuffers.h"

#include <cstring>

#include "Zendrel/PixelFormatClass.h"
#include "hostsdk/PixelFormats.h"

namespace {

// Divides by a power of two, rounding up: 5 rows at shift 1 give 3.
std::int32_t Shifted(std::int32_t value, int shift) { return (value + (1 << shift) - 1) >> shift; }

// The layout of each plane relative to the first byte; false when refused.
bool Layout(std::int32_t rowBytes, std::int32_t width, std::int32_t height, std::uint32_t pixelFormat,
            ZDR_PlanarBuffers& layout, std::size_t offsets[4], std::size_t& total)
{
    // The format must be planar by its bits and by its table row. Four components is the capacity
    // of the arrays, and the row size is compared in 64 bits so that a large width cannot
    // overflow.
    const hostsdk::PixelFormatRow* row = hostsdk::FindPixelFormat(pixelFormat);
    if (!ZDR_IsPlanarFormat(pixelFormat) || !row || row->kind != hostsdk::PixelFormatClass::Planar || width <= 0 ||
        height <= 0 || rowBytes <= 0 || row->components > 4 ||
        static_cast<std::int64_t>(width) * row->bytesPerComponent > rowBytes)
        return false;
    std::memset(&layout, 0, sizeof layout);
    layout.count = row->components;
    total = 0;
    for (int plane = 0; plane < row->components; ++plane) {
        const int shiftX = plane == 0 ? 0 : row->chromaShiftX;
        const int shiftY = plane == 0 ? 0 : row->chromaShiftY;
        // Chroma rows follow from the row bytes, padding included. With 8 row bytes, 4 rows and
        // both shifts 1, luma takes 32 bytes and each chroma plane 4 x 2 = 8; for three planes the
        // offsets are 0, 32 and 40, the total 48.
        layout.rowBytes[plane] = Shifted(rowBytes, shiftX);
        layout.width[plane] = Shifted(width, shiftX);
        layout.height[plane] = Shifted(height, shiftY);
        offsets[plane] = total;
        total += static_cast<std::size_t>(layout.rowBytes[plane]) * static_cast<std::size_t>(layout.height[plane]);
    }
    return true;
}

}  // namespace

std::int32_t ZDR_GetPlanarBuffers(void* pixels, std::int32_t rowBytes, std::int32_t width, std::int32_t height,
                                  std::uint32_t pixelFormat, ZDR_PlanarBuffers* buffers)
{
    ZDR_PlanarBuffers layout;
    std::size_t offsets[4] = {};
    std::size_t total = 0;
    // Works on a local layout, so BUFFERS is left as it was when the call is refused.
    if (!pixels || !buffers || !Layout(rowBytes, width, height, pixelFormat, layout, offsets, total))
        return -1;
    for (int plane = 0; plane < layout.count; ++plane)
        layout.planes[plane] = static_cast<unsigned char*>(pixels) + offsets[plane];
    *buffers = layout;
    return 0;
}

std::size_t ZDR_PlanarByteSize(std::int32_t rowBytes, std::int32_t width, std::int32_t height,
                               std::uint32_t pixelFormat)
{
    ZDR_PlanarBuffers layout;
    std::size_t offsets[4] = {};
    std::size_t total = 0;
    return Layout(rowBytes, width, height, pixelFormat, layout, offsets, total) ? total : 0;
}
