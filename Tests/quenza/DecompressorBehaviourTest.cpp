// What callers of a decompressor rely on besides the pictures themselves: the
// D-10 crop, reduced sizes, asynchronous completion, refusal of bad calls, and
// damaged input that fails without harm.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "MediaFrames.h"
#include "Quenza/CodecFactory.h"
#include "Quenza/CodecParams.h"
#include "Quenza/DecoderParameters.h"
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

// AVC-Intra frames without parameter sets decode with the stream's header block.
TEST(AVCIntra, FramesWithoutParameterSetsUseTheSharedHeaders)
{
    const std::string file = "avc/h264_high422_intra_10bit_320x240.mxf";
    const auto frames = ReadPictureFrames(file);
    const auto expected = ReferenceMD5s(file, "native");
    // The frame without its SPS and PPS units.
    std::vector<std::uint8_t> bare;
    const auto& f = frames[2];
    std::size_t i = 0;
    while (i + 3 < f.size()) {
        std::size_t next = i + 3;
        while (next + 3 < f.size() && !(f[next] == 0 && f[next + 1] == 0 && f[next + 2] == 1))
            ++next;
        if (next + 3 >= f.size())
            next = f.size();
        const int type = f[i + 3] & 0x1F;
        if (f[i] == 0 && f[i + 1] == 0 && f[i + 2] == 1 && type != 7 && type != 8)
            bare.insert(bare.end(), f.begin() + static_cast<std::ptrdiff_t>(i), f.begin() + static_cast<std::ptrdiff_t>(next));
        i = next;
    }
    ASSERT_LT(bare.size(), f.size());

    auto plain = Make(Quenza::kCodecAVCIntra, 320, 240, PixelFormat("v211"));
    HostPicture p(PixelFormat("v211"), 320, 240);
    EXPECT_NE(plain->Decompress(bare.data(), bare.size(), p.buffer), 0);

    auto d = Quenza::CodecFactory::MakeDecompressor(Quenza::kCodecAVCIntra);
    ASSERT_TRUE(d->WantsSharedResource());
    auto header = brellcore::utility::RecycledMemory::Create();
    std::copy(frames[0].begin(), frames[0].begin() + 512, header->Allocate(512));
    d->SetSharedResource(header);
    ASSERT_EQ(d->Initialize(320, 240, PixelFormat("v211"), Quenza::MakeMCIntraCodecParams(9), {}), 0);
    ASSERT_EQ(d->Decompress(bare.data(), bare.size(), p.buffer), 0);
    EXPECT_EQ(HashAs(p.buffer, "yuv422p10le"), expected[2]);
}

// An interlaced JPEG 2000 frame holds one codestream per field; the fields are
// woven, the first on the top line unless the field type says lower first.
TEST(JPEG2000, FieldCodestreamsAreWoven)
{
    const auto frames = ReadPictureFrames("j2k/j2k_native_422_320x240.mxf");
    std::vector<std::uint8_t> both = frames[0];
    both.insert(both.end(), frames[1].begin(), frames[1].end());
    auto progressive = Make(Quenza::kCodecJPEG2000, 320, 240, PixelFormat("uyv7"));
    HostPicture f0(PixelFormat("uyv7"), 320, 240), f1(PixelFormat("uyv7"), 320, 240);
    ASSERT_EQ(progressive->Decompress(frames[0].data(), frames[0].size(), f0.buffer), 0);
    ASSERT_EQ(progressive->Decompress(frames[1].data(), frames[1].size(), f1.buffer), 0);
    for (int fieldType : {1, 2}) {
        SCOPED_TRACE(fieldType);
        auto d = Quenza::CodecFactory::MakeDecompressor(Quenza::kCodecJPEG2000);
        brellcore::proplist::PropList params;
        params.SetInt(Quenza::kJp2kFieldType, fieldType);
        params.SetInt(Quenza::kJp2kComponentOrder, 0x020100);
        ASSERT_EQ(d->Initialize(320, 480, PixelFormat("uyv7"), {}, params), 0);
        HostPicture woven(PixelFormat("uyv7"), 320, 480);
        ASSERT_EQ(d->Decompress(both.data(), both.size(), woven.buffer), 0);
        const HostPicture& top = fieldType == 1 ? f0 : f1;
        const HostPicture& bottom = fieldType == 1 ? f1 : f0;
        for (std::uint32_t r = 0; r < 240; r += 37) {
            EXPECT_EQ(Rows(woven, 2 * r, 1, 640), Rows(top, r, 1, 640)) << "row " << r;
            EXPECT_EQ(Rows(woven, 2 * r + 1, 1, 640), Rows(bottom, r, 1, 640)) << "row " << r;
        }
    }
}

}  // namespace
