// What callers of a decompressor rely on besides the pictures themselves: the
// D-10 crop, reduced sizes, asynchronous completion, refusal of bad calls, and
// damaged input that fails without harm.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "MediaFrames.h"
#include "Quenza/CodecFactory.h"
#include "Quenza/CodecParams.h"
#include "hostsdk/PixelFormats.h"

using namespace QuenzaTest;
using hostsdk::PixelFormat;

namespace {

std::shared_ptr<Quenza::DecompressorBase> Make(std::uint32_t codec, std::uint32_t w, std::uint32_t h, std::uint32_t pf)
{
    auto d = Quenza::CodecFactory::MakeDecompressor(codec);
    if (d) {
        EXPECT_EQ(d->Initialize(w, h, pf, {}, {}), 0);
    }
    return d;
}

// The rows of a picture from `first` on, as bytes.
std::vector<std::uint8_t> Rows(const HostPicture& p, std::uint32_t first, std::uint32_t count, std::size_t rowBytes)
{
    std::vector<std::uint8_t> out;
    for (std::uint32_t r = first; r < first + count; ++r) {
        const std::uint8_t* line = p.buffer.planes[0] + std::ptrdiff_t(r) * p.buffer.rowBytes[0];
        out.insert(out.end(), line, line + rowBytes);
    }
    return out;
}

// Asked for fewer lines than it decodes, the MPEG-2 intra decompressor drops the
// top ones: the VBI lines above a D-10 picture.
TEST(MPEG2Intra, FewerLinesDropTheTopOnes)
{
    const struct {
        const char* file;
        std::uint32_t coded, asked;
    } cases[] = {{"d10/d10_imx30_625.mxf", 608, 576}, {"d10/d10_imx50_525.mxf", 512, 486}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto frames = ReadPictureFrames(c.file);
        ASSERT_FALSE(frames.empty());
        auto full = Make(Quenza::kCodecMPEG2Intra, 720, c.coded, PixelFormat("uyv7"));
        auto cropped = Make(Quenza::kCodecMPEG2Intra, 720, c.asked, PixelFormat("uyv7"));
        HostPicture whole(PixelFormat("uyv7"), 720, c.coded), part(PixelFormat("uyv7"), 720, c.asked);
        ASSERT_EQ(full->Decompress(frames[3].data(), frames[3].size(), whole.buffer), 0);
        ASSERT_EQ(cropped->Decompress(frames[3].data(), frames[3].size(), part.buffer), 0);
        EXPECT_EQ(Rows(part, 0, c.asked, 720 * 2), Rows(whole, c.coded - c.asked, c.asked, 720 * 2));
    }
}

// DNx pictures asked at half and quarter size are scaled, every row written.
TEST(DNxHD, ReducedSizesAreScaled)
{
    const auto frames = ReadPictureFrames("dnx/dnxhd36_1080p25_op1a.mxf");
    ASSERT_FALSE(frames.empty());
    for (std::uint32_t div : {2u, 4u}) {
        const std::uint32_t w = 1920 / div, h = 1080 / div;
        auto d = Make(Quenza::kCodecDNxHD, w, h, PixelFormat("bgrx"));
        HostPicture p(PixelFormat("bgrx"), w, h);
        ASSERT_EQ(d->Decompress(frames[0].data(), frames[0].size(), p.buffer), 0);
        for (std::uint32_t r = 0; r < h; ++r) {
            const std::uint8_t* line = p.buffer.planes[0] + std::ptrdiff_t(r) * p.buffer.rowBytes[0];
            EXPECT_EQ(line[3], 0xFF) << "row " << r;  // written, not the 0xAB the buffer was filled with
            EXPECT_EQ(line[w * 4], 0xAB) << "row " << r;  // nothing past the row
        }
    }
}

// An asynchronous decode reports exactly once, and never reads the caller's
// bytes after it returned.
TEST(Decompressor, AsynchronousDecodeCompletesOnceAndOwnsNoInput)
{
    const std::string file = "avc/h264_high422_intra_10bit_320x240.mxf";
    const auto frames = ReadPictureFrames(file);
    const auto expected = ReferenceMD5s(file, "native");
    auto d = Make(Quenza::kCodecAVCIntra, 320, 240, PixelFormat("v211"));
    HostPicture p(PixelFormat("v211"), 320, 240);
    std::atomic<int> calls{0};
    std::atomic<int> status{-1};
    {
        std::vector<std::uint8_t> input = frames[5];
        ASSERT_EQ(d->DecompressAsync(input.data(), input.size(), p.buffer, [&](std::int32_t s) {
            status = s;
            ++calls;
        }), 0);
        std::memset(input.data(), 0, input.size());
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(HashAs(p.buffer, "yuv422p10le"), expected[5]);

    // Bytes the codec refuses: the completion reports the failure.
    std::vector<std::uint8_t> junk(1000, 0x5A);
    EXPECT_EQ(d->DecompressAsync(junk.data(), junk.size(), p.buffer, [&](std::int32_t s) {
        status = s;
        ++calls;
    }), 0);
    EXPECT_EQ(calls, 2);
    EXPECT_NE(status, 0);
    // A call that cannot start: no completion.
    EXPECT_NE(d->DecompressAsync(nullptr, 0, p.buffer, [&](std::int32_t) { ++calls; }), 0);
    EXPECT_EQ(calls, 2);
}

TEST(Decompressor, RefusesCallsItCannotServe)
{
    EXPECT_FALSE(Quenza::CodecFactory::MakeDecompressor(Quenza::FourCC("dvc ")));
    std::shared_ptr<Quenza::DecompressorBase> out;
    EXPECT_EQ(Quenza::CodecFactory::MakeDecompressor(Quenza::FourCC("????"), out), Quenza::kStatusUnsupported);
    EXPECT_FALSE(out);

    auto d = Quenza::CodecFactory::MakeDecompressor(Quenza::kCodecDNxHD);
    ASSERT_TRUE(d);
    HostPicture p(PixelFormat("uyv7"), 64, 64);
    const std::uint8_t bytes[16] = {};
    EXPECT_EQ(d->Decompress(bytes, sizeof bytes, p.buffer), Quenza::kStatusNotInitialized);
    EXPECT_EQ(d->Initialize(0, 64, PixelFormat("uyv7"), {}, {}), Quenza::kStatusInvalidArgument);
    ASSERT_EQ(d->Initialize(64, 64, PixelFormat("uyv7"), {}, {}), 0);

    Quenza::PictureBuffer narrow = p.buffer;
    narrow.rowBytes[0] = 64;  // a 64-pixel 4:2:2 row needs 128 bytes
    EXPECT_EQ(d->Decompress(bytes, sizeof bytes, narrow), Quenza::kStatusInvalidArgument);
    Quenza::PictureBuffer dv = p.buffer;
    dv.pixelFormat = PixelFormat("dvp*");
    EXPECT_EQ(d->Decompress(bytes, sizeof bytes, dv), Quenza::kStatusInvalidArgument);

    d->Release();
    EXPECT_EQ(d->Decompress(bytes, sizeof bytes, p.buffer), Quenza::kStatusNotInitialized);
}

// Frames cut short or overwritten fail or decode, but never read or write
// outside their buffers (the sanitizer builds watch this).
TEST(Decompressor, DamagedFramesFailWithoutHarm)
{
    const struct {
        const char* file;
        std::uint32_t codec, w, h, pf;
    } cases[] = {
        {"dnx/dnxhr_lb_640x360.mxf", Quenza::kCodecDNxHD, 640, 360, PixelFormat("uyv7")},
        {"avc/h264_high422_intra_10bit_320x240.mxf", Quenza::kCodecAVCIntra, 320, 240, PixelFormat("v211")},
        {"j2k/j2k_native_422_320x240.mxf", Quenza::kCodecJPEG2000, 320, 240, PixelFormat("uyv7")},
        {"d10/d10_imx30_625.mxf", Quenza::kCodecMPEG2Intra, 720, 576, PixelFormat("uyv7")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto frame = ReadPictureFrames(c.file).at(0);
        auto d = Make(c.codec, c.w, c.h, c.pf);
        HostPicture p(c.pf, c.w, c.h);
        for (std::size_t keep : {std::size_t(1), std::size_t(7), frame.size() / 3, frame.size() - 1}) {
            std::vector<std::uint8_t> cut(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(keep));
            d->Decompress(cut.data(), cut.size(), p.buffer);
        }
        std::vector<std::uint8_t> scrambled = frame;
        for (std::size_t i = 64; i < scrambled.size(); i += 97)
            scrambled[i] ^= 0xFF;
        d->Decompress(scrambled.data(), scrambled.size(), p.buffer);
        // The decompressor is still good for a sound frame afterwards.
        EXPECT_EQ(d->Decompress(frame.data(), frame.size(), p.buffer), 0);
    }
}

}  // namespace
