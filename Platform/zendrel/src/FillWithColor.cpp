/*
 * Fills a picture with one colour by writing the same bytes over and over. The colour is first
 * converted to R, G, B, A and Y, U, V samples at the format's depth. A planar picture then gets
 * one sample value per plane, while a packed one gets a group of samples in the order
 * ZDR_GetSampleOrder names. Both ways end in Repeat, which leaves the padding after each row
 * untouched.
 */
#include "Zendrel/FillWithColor.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Zendrel/PlanarBuffers.h"
#include "Zendrel/SampleOrder.h"
#include "hostsdk/PixelFormats.h"

namespace {

// The colour's samples at a depth: R, G, B, A scaled from 8 bits, and Y, U, V
// in BT.601 at video range.
struct Samples {
    std::uint32_t r, g, b, a, y, u, v;
};

// Alpha is scaled like a colour and does not affect the others. Opaque white gives R 255 and Y 235
// at 8 bits, and R 1023 and Y 940 at 10 bits, with U and V at the middle, 128 and 512.
Samples SamplesOf(std::uint32_t argb, int bits)
{
    const double a = (argb >> 24) & 0xff;
    const double r = (argb >> 16) & 0xff;
    const double g = (argb >> 8) & 0xff;
    const double b = argb & 0xff;
    // R, G, B and A stretch to the largest value of the depth, whereas the video-range levels are
    // multiplied by a power of two.
    const double full = std::ldexp(1.0, bits) - 1.0;
    const double scale = std::ldexp(1.0, bits - 8);
    const auto level = [&](double value) { return static_cast<std::uint32_t>(std::lround(value / 255.0 * full)); };
    const double luma = (0.299 * r + 0.587 * g + 0.114 * b) / 255.0;
    // The divisors bring both differences into -0.5 to 0.5. Pure blue has luma 0.114, so pb is
    // 0.886 / 1.772 = 0.5 and U is 240 at 8 bits.
    const double pb = (b / 255.0 - luma) / 1.772;
    const double pr = (r / 255.0 - luma) / 1.402;
    Samples samples;
    samples.r = level(r);
    samples.g = level(g);
    samples.b = level(b);
    samples.a = level(a);
    samples.y = static_cast<std::uint32_t>(std::lround((16.0 + 219.0 * luma) * scale));
    samples.u = static_cast<std::uint32_t>(std::lround((128.0 + 224.0 * pb) * scale));
    samples.v = static_cast<std::uint32_t>(std::lround((128.0 + 224.0 * pr) * scale));
    return samples;
}

void PutSample(std::vector<unsigned char>& bytes, std::uint32_t value, int bytesPerSample)
{
    // For two bytes 940, which is 0x03AC, is stored as AC 03.
    for (int i = 0; i < bytesPerSample; ++i)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));  // little-endian words
}

std::uint32_t SampleFor(char name, const Samples& s)
{
    switch (name) {
    case 'R':
        return s.r;
    case 'G':
        return s.g;
    case 'B':
        return s.b;
    case 'A':
        return s.a;
    case 'Y':
        return s.y;
    case 'U':
        return s.u;
    default:
        return s.v;
    }
}

// Repeats a group of bytes over COUNT groups of each of HEIGHT rows.
void Repeat(unsigned char* first, std::int32_t rowBytes, std::int32_t height, const std::vector<unsigned char>& group,
            std::size_t count)
{
    for (std::int32_t row = 0; row < height; ++row) {
        // Computed in size_t, so the offset of a late row does not overflow 32 bits.
        unsigned char* out = first + static_cast<std::size_t>(row) * static_cast<std::size_t>(rowBytes);
        for (std::size_t i = 0; i < count; ++i, out += group.size())
            std::memcpy(out, group.data(), group.size());
    }
}

}  // namespace

std::int32_t ZDR_FillWithColor(void* pixels, std::int32_t rowBytes, std::int32_t width, std::int32_t height,
                               std::uint32_t pixelFormat, const void* color, std::int32_t colorKind)
{
    const hostsdk::PixelFormatRow* row = hostsdk::FindPixelFormat(pixelFormat);
    if (!pixels || !color || colorKind != ZDR_kColorARGB32 || !row || width <= 0 || height <= 0 || rowBytes <= 0)
        return -1;
    std::uint32_t argb;
    // Copied bytewise, so the caller's colour need not be aligned.
    std::memcpy(&argb, color, sizeof argb);
    const Samples samples = SamplesOf(argb, row->bitsPerComponent);

    if (row->kind == hostsdk::PixelFormatClass::Planar) {
        ZDR_PlanarBuffers planes;
        // Checks the sizes against the row bytes before anything is written.
        if (ZDR_GetPlanarBuffers(pixels, rowBytes, width, height, pixelFormat, &planes) != 0)
            return -1;
        const std::uint32_t values[3] = {samples.y, samples.u, samples.v};
        for (int plane = 0; plane < planes.count && plane < 3; ++plane) {
            std::vector<unsigned char> group;
            PutSample(group, values[plane], row->bytesPerComponent);
            Repeat(static_cast<unsigned char*>(planes.planes[plane]), planes.rowBytes[plane], planes.height[plane],
                   group, static_cast<std::size_t>(planes.width[plane]));
        }
        return 0;
    }
    const char* order = ZDR_GetSampleOrder(pixelFormat);
    if (row->kind != hostsdk::PixelFormatClass::Packed || !order)
        return -1;
    // A group is one pixel, or two for 4:2:2 (whose samples alternate luma and
    // chroma); a row of odd width ends with a whole group.
    std::vector<unsigned char> group;
    for (const char* name = order; *name; ++name)
        PutSample(group, SampleFor(*name, samples), row->bytesPerComponent);
    // With a horizontal chroma shift of 1 a group covers two pixels, so a width of 5 needs 3
    // groups. At one byte per sample "YUYV" is 4 bytes, and the row must have at least 12.
    const std::size_t pixelsPerGroup = std::size_t{1} << row->chromaShiftX;
    const std::size_t groups = (static_cast<std::size_t>(width) + pixelsPerGroup - 1) / pixelsPerGroup;
    if (groups * group.size() > static_cast<std::size_t>(rowBytes))
        return -1;
    Repeat(static_cast<unsigned char*>(pixels), rowBytes, height, group, groups);
    return 0;
}
