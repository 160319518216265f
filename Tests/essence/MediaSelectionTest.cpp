#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "FileSupport.h"
#include "SelectionFixture.h"
#include "essence/EssenceDescriptorSelection.h"
#include "support/Command.h"
#include "support/Reference.h"
#include "support/TestMedia.h"
#include "support/core/MediaFile.h"

using Vexilo::CodecTagText;
using Vexilo::PixelFormatText;

namespace {

struct Selected {
    Vexilo::EssenceDescriptor::Pointer mDescriptor;
    EssenceTest::HostRecord mHost;
    std::uint32_t mBodySID = 0;
};

std::unique_ptr<Selected> Select(const std::filesystem::path& path)
{
    auto s = std::make_unique<Selected>();
    VexiloTest::MediaFile file(path);
    EssenceTest::FileSupport support(path);
    std::vector<Vexilo::EssenceDescriptor::Pointer> prototypes;
    Vexilo::BuildEssenceDescriptorPrototypes(prototypes);
    Vexilo::SelectEssenceDescriptor(prototypes, s->mDescriptor, file.Metadata(), s->mHost.Image(), s->mBodySID,
                                    &support);
    if (s->mDescriptor)
        s->mDescriptor->mSupport = nullptr;
    return s;
}

struct Expected {
    const char* kind;
    std::int32_t width, height;
    std::uint8_t fieldType;
    MXF::SDK::Types::Rational rate;
    std::int32_t aspectNumerator, aspectDenominator;
    const char* subtype;
    const char* pixelFormat;
    std::uint64_t bitRate;
    std::int64_t duration;
    const char16_t* text;
};

const Expected k420(std::uint64_t bitRate, std::int64_t duration, MXF::SDK::Types::Rational rate = {25, 1})
{
    return {"MPEG2_420EssenceDescriptor", 320, 240, 0, rate, 1, 1, "MPEG", "yvi7", bitRate, duration,
            u"MPEG-2 420 MPML\n"};
}
const Expected k576i{"MPEG2_420EssenceDescriptor", 720, 576, 1, {25, 1}, 16, 15, "MPEG", "yvi7", 8000000, 50,
                     u"MPEG-2 420 MPML\n"};

// The MPEG-2 family files of the shared media with what the selection reports.
// Durations are those of the header metadata (-1 where the writer did not know
// it yet); the index table settles them later.
const std::map<std::string, Expected>& MPEG2FamilyFiles()
{
    static const std::map<std::string, Expected> files = {
        {"mpeg2/mpeg2_420_longgop_320x240.mxf", k420(4000000, 25)},
        {"mpeg2/mpeg2_intra_420_320x240.mxf", k420(200000, 25)},
        {"mpeg2/mpeg2_2997_dropframe_tc.mxf", k420(200000, 30, {30000, 1001})},
        {"mpeg2/mpeg2_23976.mxf", k420(200000, 24, {24000, 1001})},
        {"audio/pcm24_4ch_one_track.mxf", k420(200000, 25)},
        {"audio/pcm24_8_mono_tracks.mxf", k420(200000, 25)},
        {"variants/mpeg2_2s_cut_before_footer.mxf", k420(200000, 50)},
        {"variants/mpeg2_2s_no_rip.mxf", k420(200000, 50)},
        {"variants/mpeg2_2s_open_header_no_footer.mxf", k420(200000, 50)},
        {"variants/mpeg2_2s_open_header_cut_mid_klv.mxf", k420(200000, 50)},
        {"variants/mpeg2_2s_open_header_unknown_durations.mxf", k420(200000, -1)},
        {"mpeg2/bmx_mpeg2_576i_index_footer_only.mxf", k576i},
        {"mpeg2/bmx_mpeg2_576i_index_segmented_body_and_footer.mxf", k576i},
        {"growing/bmx_singlepass_partitioned_mpeg2_576i.mxf", k576i},
        {"mpeg2/mpeg2_422_longgop_1080i50_hd422.mxf",
         {"MPEG2_422EssenceDescriptor", 1920, 1080, 1, {25, 1}, 1, 1, "xd5c", "yuy3", 50000000, 25,
          u"MPEG-2 422 Long-GOP\n"}},
        // No BitRate in bmx's descriptor, so not the 50 Mbit/s subtype.
        {"variants/bmx_hd422_growing_snapshot_no_index_yet.mxf",
         {"MPEG2_422EssenceDescriptor", 1920, 1080, 1, {25, 1}, 1, 1, "MPEG", "yuy3", 0, -1,
          u"MPEG-2 422 Long-GOP\n"}},
        // D-10 stores 304 (256) lines per field and shows 288 (243); the aspect
        // ratio ffmpeg writes (45:38, 45:32) is that of the stored frame.
        {"d10/d10_imx30_625.mxf",
         {"IMXEssenceDescriptor", 720, 576, 1, {25, 1}, 18, 19, "MPEG", "yuy2", 30000000, 25, u"IMX 30\n"}},
        {"d10/d10_imx50_525.mxf",
         {"IMXEssenceDescriptor", 720, 486, 2, {30000, 1001}, 243, 256, "MPEG", "yuy2", 50000000, 30, u"IMX 50\n"}},
    };
    return files;
}

class MediaSelection : public ::testing::Test {};

void ExpectSelected(const Selected& s, const Expected& e)
{
    ASSERT_EQ(EssenceTest::KindOf(s.mDescriptor), e.kind);
    const auto& d = s.mDescriptor;
    Vexilo::ImageInfoRecord r = const_cast<EssenceTest::HostRecord&>(s.mHost).Image();
    EXPECT_EQ(r.Width(), e.width);
    EXPECT_EQ(r.Height(), e.height);
    EXPECT_EQ(r.FieldType(), e.fieldType);
    EXPECT_EQ(d->mEditRate, e.rate);
    EXPECT_EQ(r.PixelAspectNumerator(), e.aspectNumerator);
    EXPECT_EQ(r.PixelAspectDenominator(), e.aspectDenominator);
    EXPECT_EQ(CodecTagText(r.CodecSubtype()), e.subtype);
    EXPECT_EQ(PixelFormatText(d->mPixelFormat), e.pixelFormat);
    EXPECT_EQ(d->mBitRate, e.bitRate);
    EXPECT_EQ(d->mDuration, e.duration);
    EXPECT_EQ(d->mAnalysisText, e.text);
    const bool imx = std::string(e.kind) == "IMXEssenceDescriptor";
    EXPECT_EQ(d->IsLongGOP(), !imx);
    EXPECT_EQ(d->HasD10Audio(), imx);
    EXPECT_EQ(CodecTagText(d->mCodecTag), imx ? "mp2i" : "mpg2");
    EXPECT_TRUE(s.mHost.GuardsIntact());
}

TEST_F(MediaSelection, MPEG2FamilyFiles)
{
    VEXILO_NEEDS_MEDIA();
    for (const auto& [file, expected] : MPEG2FamilyFiles()) {
        SCOPED_TRACE(file);
        ExpectSelected(*Select(VexiloTest::MediaPath(file)), expected);
    }
}

// Frame size, field order and rate against ffprobe's reading of the same files.
// ffprobe reports the coded raster of D-10 (608 and 512 lines); the file's
// descriptor shows 576 and 486 of them, which is what the host gets.
TEST_F(MediaSelection, AgreesWithTheReferenceReadings)
{
    VEXILO_NEEDS_MEDIA();
    for (const auto& [file, expected] : MPEG2FamilyFiles()) {
        SCOPED_TRACE(file);
        const nlohmann::json reference = VexiloTest::LoadReference(file);
        const nlohmann::json* video = nullptr;
        for (const auto& stream : reference["ffprobe"]["streams"])
            if (stream["codec_type"] == "video")
                video = &stream;
        ASSERT_TRUE(video);
        EXPECT_EQ((*video)["width"].get<int>(), expected.width);
        const int codedHeight = (*video)["height"].get<int>();
        if (std::string(expected.kind) == "IMXEssenceDescriptor")
            EXPECT_EQ(codedHeight, expected.height == 576 ? 608 : 512);
        else
            EXPECT_EQ(codedHeight, expected.height);
        const std::string order = (*video)["field_order"].get<std::string>();
        const std::map<std::string, int> fieldTypes = {{"progressive", 0}, {"tt", 1}, {"tb", 2}};
        ASSERT_TRUE(fieldTypes.count(order)) << order;
        EXPECT_EQ(fieldTypes.at(order), expected.fieldType);
        EXPECT_EQ((*video)["r_frame_rate"].get<std::string>(),
                  std::to_string(expected.rate.numerator) + "/" + std::to_string(expected.rate.denominator));
    }
}

// Every other file of the folder: no descriptor of the MPEG-2 family (their
// kinds come later, or they hold no picture), and nothing thrown.
TEST_F(MediaSelection, OtherFilesFindNoDescriptor)
{
    VEXILO_NEEDS_MEDIA();
    for (const std::string& file : VexiloTest::AllMediaFiles()) {
        if (MPEG2FamilyFiles().count(file))
            continue;
        SCOPED_TRACE(file);
        const std::string kind = EssenceTest::KindOf(Select(VexiloTest::MediaPath(file))->mDescriptor);
        EXPECT_TRUE(kind.rfind("MPEG2_", 0) != 0 && kind != "IMXEssenceDescriptor") << kind;
    }
}

// ffmpeg labels MPEG-2 MP@H-14 with register version 03 where the register
// entry has 08; the file is taken as the 4:2:0 coding it is.
TEST_F(MediaSelection, FFmpegHigh1440FileIsAccepted)
{
    VexiloTest::TempDir dir;
    const std::filesystem::path path = dir / "h14.mxf";
    if (!VexiloTest::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    const VexiloTest::CommandRun ffmpeg =
        VexiloTest::RunCommand("ffmpeg -v error -y -f lavfi -i testsrc2=size=1440x1080:rate=25 -frames:v 3 "
                               "-c:v mpeg2video -pix_fmt yuv420p -b:v 20M " +
                               VexiloTest::ShellQuoted(path.string()) + " 2>&1");
    ASSERT_EQ(ffmpeg.exitCode, 0) << ffmpeg.output;
    auto s = Select(path);
    ASSERT_EQ(EssenceTest::KindOf(s->mDescriptor), "MPEG2_420EssenceDescriptor");
    EXPECT_EQ(s->mDescriptor->mCodingLabel, u"06.0e.2b.34.04.01.01.03.04.01.02.02.01.05.03.00");
    EXPECT_EQ(s->mDescriptor->mAnalysisText, u"MPEG-2 420 MPH14\n");
    EXPECT_EQ(s->mHost.Image().Width(), 1440);
    EXPECT_EQ(s->mHost.Image().Height(), 1080);
    EXPECT_EQ(s->mDescriptor->mDuration, 3);
    EXPECT_EQ(s->mBodySID, 1u);
}

}  // namespace
