// The frame-by-frame decompressors over the shared media: every frame the
// element readers give decodes to the reference hash of its file.
#include <gtest/gtest.h>

#include "MediaFrames.h"
#include "Quenza/CodecFactory.h"
#include "Quenza/CodecParams.h"
#include "Quenza/DecoderParameters.h"
#include "hostsdk/PixelFormats.h"
#include "support/TestMedia.h"

using namespace QuenzaTest;
using hostsdk::PixelFormat;

namespace {

// One table row per media file: the first fields set up the decoder, while `list` and `pixFmt`
// choose what its output is compared with. `pixelFormat` and `pixFmt` must be a pair that HashAs
// can unpack, otherwise it throws.
struct MediaCase {
    const char* file;
    std::uint32_t codec;
    std::uint32_t pixelFormat;
    std::uint32_t width, height;
    const char* list;    // reference list
    const char* pixFmt;  // layout the reference hashed
    std::int32_t componentOrder;  // "Jp2kComponentOrder", -1 absent
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MediaCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const MediaCase& c, std::ostream* os) { *os << c.file; }

// Formats that keep the decoder's sampling and depth are checked against the
// native hashes; 10-bit 4:2:0 has no such host format and is checked as BGRA.
const MediaCase kCases[] = {
    {"dnx/dnxhd36_1080p25_op1a.mxf", Quenza::kCodecDNxHD, PixelFormat("uyv7"), 1920, 1080, "native", "yuv422p", -1},
    {"dnx/dnxhd36_1080p25_opatom.mxf", Quenza::kCodecDNxHD, PixelFormat("uyv7"), 1920, 1080, "native", "yuv422p", -1},
    {"dnx/gst_dnxhd36_1080p25.mxf", Quenza::kCodecDNxHD, PixelFormat("yuy2"), 1920, 1080, "native", "yuv422p", -1},
    {"dnx/dnxhr_lb_640x360.mxf", Quenza::kCodecDNxHD, PixelFormat("uyv7"), 640, 360, "native", "yuv422p", -1},
    {"avc/avc_intra100_1080i50.mxf", Quenza::kCodecAVCIntra, PixelFormat("v211"), 1920, 1080, "native", "yuv422p10le", -1},
    {"avc/avc_intra50_1080i50.mxf", Quenza::kCodecAVCIntra, PixelFormat("bgra"), 1440, 1080, "bgra", "bgra", -1},
    {"avc/h264_high422_intra_10bit_320x240.mxf", Quenza::kCodecAVCIntra, PixelFormat("v211"), 320, 240, "native",
     "yuv422p10le", -1},
    {"j2k/j2k_native_422_320x240.mxf", Quenza::kCodecJPEG2000, PixelFormat("uyv7"), 320, 240, "native", "yuv422p",
     0x020100},
    {"j2k/j2k_native_opatom_320x240.mxf", Quenza::kCodecJPEG2000, PixelFormat("uyv7"), 320, 240, "native", "yuv422p",
     0x020100},
    {"j2k/j2k_openjpeg_422_10bit_320x240.mxf", Quenza::kCodecJPEG2000, PixelFormat("v211"), 320, 240, "native",
     "yuv422p10le", 0x020100},
    {"j2k/gst_j2k_openjpeg_320x240.mxf", Quenza::kCodecJPEG2000, PixelFormat("BGra"), 320, 240, "native", "rgba64le",
     0x03000102},
    {"mpeg2/mpeg2_intra_420_320x240.mxf", Quenza::kCodecMPEG2Intra, PixelFormat("yv17"), 320, 240, "native",
     "yuv420p", -1},
    {"d10/d10_imx30_625.mxf", Quenza::kCodecMPEG2Intra, PixelFormat("uyv7"), 720, 608, "native", "yuv422p", -1},
    {"d10/d10_imx50_525.mxf", Quenza::kCodecMPEG2Intra, PixelFormat("uyv7"), 720, 512, "native", "yuv422p", -1},
};

// Gives back a null pointer when the factory has none for the codec, which the test catches with
// ASSERT_TRUE.
std::shared_ptr<Quenza::DecompressorBase> Make(const MediaCase& c, std::uint32_t width, std::uint32_t height)
{
    auto d = Quenza::CodecFactory::MakeDecompressor(c.codec);
    if (!d)
        return d;
    brellcore::proplist::PropList params;
    // -1 leaves the parameter out altogether instead of passing a value. Both orders in the table
    // are positive as signed 32-bit numbers, so they get through.
    if (c.componentOrder >= 0)
        params.SetInt(Quenza::kJp2kComponentOrder, c.componentOrder);
    // Only DNxHD has parameters of its own here; the AVC-Intra, JPEG 2000 and MPEG-2 rows all take
    // the second branch.
    const Quenza::CodecParams codecParams =
        c.codec == Quenza::kCodecDNxHD ? Quenza::MakeDNxHDCodecParams(c.pixelFormat, 1253, 1, 0)
                                       : Quenza::MakeMCIntraCodecParams(7);
    // EXPECT and not ASSERT, because the fatal macros return without a value and this function
    // returns a pointer.
    EXPECT_EQ(d->Initialize(width, height, c.pixelFormat, codecParams, params), 0);
    return d;
}

class DecompressMedia : public ::testing::TestWithParam<MediaCase> {};

TEST_P(DecompressMedia, EveryFrameGivesTheReferenceHash)
{
    const MediaCase& c = GetParam();
    const auto frames = ReadPictureFrames(c.file);
    const auto expected = ReferenceMD5s(c.file, c.list);
    // Fatal, since the loop indexes `expected` with the frame number.
    ASSERT_EQ(frames.size(), expected.size());
    // One decompressor takes all frames of the file, so state left over from one frame would show
    // up in the hash of the next.
    auto d = Make(c, c.width, c.height);
    ASSERT_TRUE(d);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // A new picture for each frame starts out filled with 0xAB, so a frame the decoder leaves
        // unwritten cannot pass with the samples of the one before.
        HostPicture picture(c.pixelFormat, c.width, c.height);
        ASSERT_EQ(d->Decompress(frames[i].data(), frames[i].size(), picture.buffer), 0) << "frame " << i;
        EXPECT_EQ(HashAs(picture.buffer, c.pixFmt), expected[i]) << "frame " << i;
    }
}

// The test names come from the file names, and GoogleTest wants them unique within a suite, so two
// rows for one file would clash.
INSTANTIATE_TEST_SUITE_P(SharedMedia, DecompressMedia, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MediaCase>& i) { return VexiloTest::MediaTestName(i.param.file); });

}  // namespace
