// The direct 8-bit 4:2:0 to "v211" conversion gives libswscale's samples to the
// bit: the same scaler call the picture writer makes (bicubic, the same size,
// the stream's range on both sides) on random pictures, over odd and even
// sizes, cropped tops, both ranges and every instruction set this processor has.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ChromaTaps.h"
#include "V211From420.h"

using namespace Quenza;

namespace {

struct Case {
    int width;
    int height;
    std::uint32_t cropTop;
};

// A picture of random samples, many of them at the ends of the range so that
// the filter's overshoot is clipped on both sides.
AVFrame* RandomPicture(AVPixelFormat format, int width, int height, std::uint32_t seed)
{
    AVFrame* f = av_frame_alloc();
    f->format = format;
    f->width = width;
    f->height = height;
    EXPECT_EQ(av_frame_get_buffer(f, 0), 0);
    std::mt19937 random(seed);
    for (int p = 0; p < 3; ++p) {
        const int rows = p ? (height + 1) / 2 : height;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < f->linesize[p]; ++x) {
                const std::uint32_t v = random();
                f->data[p][y * f->linesize[p] + x] = (v & 0x300) == 0 ? 0 : (v & 0x300) == 0x100 ? 255 : v & 0xFF;
            }
    }
    return f;
}

void Put16(std::vector<std::uint8_t>& out, std::size_t at, int v)
{
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// swscale's conversion of the rows from cropTop on, packed as "v211".
std::vector<std::uint8_t> ScaledV211(const AVFrame& in, std::uint32_t cropTop, bool full, std::size_t rowBytes)
{
    const int rows = in.height - static_cast<int>(cropTop);
    SwsContext* c = sws_getContext(in.width, rows, static_cast<AVPixelFormat>(in.format), in.width, rows,
                                   AV_PIX_FMT_YUV422P10LE, SWS_BICUBIC, nullptr, nullptr, nullptr);
    EXPECT_NE(c, nullptr);
    const int* matrix = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(c, matrix, full, matrix, full, 0, 1 << 16, 1 << 16);
    AVFrame* out = av_frame_alloc();
    out->format = AV_PIX_FMT_YUV422P10LE;
    out->width = in.width;
    out->height = rows;
    EXPECT_EQ(av_frame_get_buffer(out, 0), 0);
    const std::uint8_t* src[4] = {in.data[0] + cropTop * in.linesize[0], in.data[1] + (cropTop / 2) * in.linesize[1],
                                  in.data[2] + (cropTop / 2) * in.linesize[2], nullptr};
    EXPECT_EQ(sws_scale(c, src, in.linesize, 0, rows, out->data, out->linesize), rows);

    std::vector<std::uint8_t> packed(rowBytes * static_cast<std::size_t>(rows));
    for (int y = 0; y < rows; ++y) {
        auto sample = [&](int p, int x) {
            return reinterpret_cast<const std::uint16_t*>(out->data[p] + y * out->linesize[p])[x];
        };
        for (int i = 0; i < (in.width + 1) / 2; ++i) {
            const std::size_t at = y * rowBytes + 8 * static_cast<std::size_t>(i);
            Put16(packed, at, sample(1, i));
            Put16(packed, at + 2, sample(0, 2 * i));
            Put16(packed, at + 4, sample(2, i));
            Put16(packed, at + 6, sample(0, 2 * i + 1 < in.width ? 2 * i + 1 : 2 * i));
        }
    }
    av_frame_free(&out);
    sws_freeContext(c);
    return packed;
}

std::vector<VectorSet> SetsHere()
{
    std::vector<VectorSet> sets = {VectorSet::Scalar};
    if (BestVectorSet() != VectorSet::Scalar)
        sets.push_back(VectorSet::SSE2);
    if (BestVectorSet() == VectorSet::AVX2)
        sets.push_back(VectorSet::AVX2);
    return sets;
}

const char* NameOf(VectorSet set)
{
    return set == VectorSet::AVX2 ? "avx2" : set == VectorSet::SSE2 ? "sse2" : "scalar";
}

}  // namespace

TEST(V211From420, EqualsSwscaleOverSizesCropsAndRanges)
{
    av_log_set_level(AV_LOG_ERROR);  // the full-range format's notice
    // Widths round the vector blocks (16 and 32 pixels) and leave odd pixels;
    // heights from one chroma row up, where the filter's edge rows meet.
    const Case cases[] = {
        {1, 1, 0},    {2, 2, 0},     {3, 3, 0},      {5, 4, 0},      {4, 5, 0},       {7, 6, 0},
        {9, 7, 0},    {16, 8, 0},    {31, 9, 0},     {33, 10, 0},    {63, 11, 0},     {64, 12, 0},
        {65, 13, 0},  {96, 17, 0},   {97, 64, 0},    {2, 65, 0},     {320, 240, 0},   {321, 241, 0},
        {40, 30, 1},  {35, 21, 3},   {48, 16, 15},   {66, 40, 2},    {1920, 1080, 0}, {1920, 1088, 8},
    };
    std::uint32_t seed = 1;
    for (const Case& c : cases) {
        for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P}) {
            AVFrame* in = RandomPicture(format, c.width, c.height, seed++);
            const int rows = c.height - static_cast<int>(c.cropTop);
            ChromaTaps taps;
            ASSERT_TRUE(MakeChromaTaps(rows, taps)) << rows << " rows";
            Planes420 picture;
            for (int p = 0; p < 3; ++p) {
                picture.data[p] = in->data[p];
                picture.stride[p] = in->linesize[p];
            }
            picture.width = c.width;
            picture.height = c.height;
            // Rows a little longer than the samples: nothing is written past them.
            const std::size_t rowBytes = 8 * static_cast<std::size_t>((c.width + 1) / 2) + 16;
            for (const bool full : {false, true}) {
                if (format == AV_PIX_FMT_YUVJ420P && !full)
                    continue;
                const std::vector<std::uint8_t> expected = ScaledV211(*in, c.cropTop, full, rowBytes);
                for (const VectorSet set : SetsHere()) {
                    std::vector<std::uint8_t> got(expected.size(), 0);
                    WriteV211From420(picture, c.cropTop, taps, got.data(), static_cast<std::ptrdiff_t>(rowBytes), set);
                    std::size_t differ = 0;
                    while (differ < got.size() && got[differ] == expected[differ])
                        ++differ;
                    EXPECT_EQ(differ, got.size())
                        << c.width << "x" << c.height << " crop " << c.cropTop << " " << av_get_pix_fmt_name(format)
                        << (full ? " full" : " limited") << " " << NameOf(set) << ": first difference in row "
                        << differ / rowBytes << " at byte " << differ % rowBytes;
                }
            }
            av_frame_free(&in);
        }
    }
}
