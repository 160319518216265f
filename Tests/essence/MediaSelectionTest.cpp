/*
 * Runs the descriptor selection on real MXF files and compares the result with two tables, one for
 * the MPEG-2 family and one for AVC and DNx. Select reads a file's header metadata, builds fresh
 * prototypes and keeps the chosen descriptor, the host record and the body SID together in a
 * Selected. The tables serve twice: their rows drive the comparisons, and their keys tell the
 * folder test which files to leave out, so a file whose kind becomes supported needs a row. Other
 * tests compare with stored ffprobe readings, look up DNx frames and try a file made by ffmpeg.
 */
#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "FileSupport.h"
#include "SelectionFixture.h"
#include "essence/EssenceDescriptorSelection.h"
#include "hostsdk/PixelFormats.h"
#include "support/Command.h"
#include "support/Reference.h"
#include "support/TestMedia.h"
#include "support/core/MediaFile.h"

using Vexilo::CodecTagText;
using Vexilo::PixelFormatText;

namespace {

// Lives on the heap through Select's unique_ptr, so the host record stays at the address the
// selection was given after Select returns.
struct Selected {
    Vexilo::EssenceDescriptor::Pointer mDescriptor;
    EssenceTest::HostRecord mHost;
    std::uint32_t mBodySID = 0;
};

// EDIT_UNIT_BYTE_COUNT stands for the constant edit-unit size of the file's
// index table, which the walk of the file does not read.
std::unique_ptr<Selected> Select(const std::filesystem::path& path, std::uint32_t editUnitByteCount = 0)
{
    auto s = std::make_unique<Selected>();
    VexiloTest::MediaFile file(path);
    EssenceTest::FileSupport support(path);
    // Set before the selection, since the descriptor is cut off from the support object afterwards
    // and could not ask for it later.
    support.mEditUnitByteCount = editUnitByteCount;
    std::vector<Vexilo::EssenceDescriptor::Pointer> prototypes;
    Vexilo::BuildEssenceDescriptorPrototypes(prototypes);
    Vexilo::SelectEssenceDescriptor(prototypes, s->mDescriptor, file.Metadata(), s->mHost.Image(), s->mBodySID,
                                    &support);
    // The support object is a local of this function while the descriptor lives on, so the pointer
    // to it is cleared. The test for null covers files for which no kind was found.
    if (s->mDescriptor)
        s->mDescriptor->mSupport = nullptr;
    return s;
}

// Size, field type, pixel aspect and subtype are compared with the host record, the other values
// with the descriptor. The two aspect numbers are compared one by one, so they must be written
// unreduced where the selection leaves them so.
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
// 16/15 is 4/3 * 576 / 720, a 4:3 picture of this raster; 50 edit units at 25 a second are two
// seconds.
const Expected k576i{"MPEG2_420EssenceDescriptor", 720, 576, 1, {25, 1}, 16, 15, "MPEG", "yvi7", 8000000, 50,
                     u"MPEG-2 420 MPML\n"};

// The MPEG-2 family files of the shared media with what the selection reports.
// Durations are those of the header metadata (-1 where the writer did not know
// it yet); the index table settles them later.
const std::map<std::string, Expected>& MPEG2FamilyFiles()
{
    // In the D-10 rows the pixel aspect is worked from the shown lines: 45/38 * 576/720 = 18/19
    // for the 625-line file and 45/32 * 486/720 = 243/256 for the 525-line one. The stored 608 and
    // 512 lines would give 1/1 in both.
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
    // The ASSERT leaves this function only, so a missing or wrong descriptor is not looked into
    // further and the caller goes on to the next file.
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
    // The long-GOP flag, the D-10 audio flag and the codec tag are derived from the kind, which
    // works because the table's other kinds are long-GOP ones. A row for the intra-frame kind,
    // which reports mp2i and no long GOP, would need its own values here.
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
        // 608 and 512 are twice the 304 and 256 lines stored per field; the shown height tells
        // which of the two the file has.
        if (std::string(expected.kind) == "IMXEssenceDescriptor")
            EXPECT_EQ(codedHeight, expected.height == 576 ? 608 : 512);
        else
            EXPECT_EQ(codedHeight, expected.height);
        const std::string order = (*video)["field_order"].get<std::string>();
        const std::map<std::string, int> fieldTypes = {{"progressive", 0}, {"tt", 1}, {"tb", 2}};
        // An order missing from the map stops the test with its name in the message, before at()
        // could throw.
        ASSERT_TRUE(fieldTypes.count(order)) << order;
        EXPECT_EQ(fieldTypes.at(order), expected.fieldType);
        // Compared as text, so the table has to hold the rate in the form ffprobe prints, 25/1 and
        // not an equal fraction such as 50/2.
        EXPECT_EQ((*video)["r_frame_rate"].get<std::string>(),
                  std::to_string(expected.rate.numerator) + "/" + std::to_string(expected.rate.denominator));
    }
}

// What the AVC and DNx kinds report beyond the common fields.
struct CodingExpected {
    Expected common;
    std::uint32_t codecTag;
    std::uint32_t flags;
    std::int32_t spsTableIndex;      // -1: none (or not AVC-Intra)
    std::uint32_t compressionID;     // 0: not DNx
    std::size_t headerBufferSize;    // 0: none
    std::vector<std::uint32_t> streamCodes;  // every stream format's code, in order
};

constexpr std::uint32_t kAvcIntraStreams = Vexilo::PixelFormatCode("@AVC");

// 1920/1440 is the unreduced 4/3 that shows 1440 samples as 1920. The bit rate equals 281088 bytes
// an edit unit * 25 * 8.
const CodingExpected kAvci50{{"AVCIEssenceDescriptor", 1440, 1080, 1, {25, 1}, 1920, 1440, "avci", "v211", 56217600, 25,
                              u"AVCI 50\nPanasonic bitstream format\n"},
                             Vexilo::CodecTag("avci"), 0, 8, 0, 512, {kAvcIntraStreams}};
const CodingExpected kAvci100(std::int64_t duration)
{
    // Duration is a parameter because one file's header gives 1. Its bit rate is expected to be
    // the same 113766400, so that value must not depend on the duration.
    return {{"AVCIEssenceDescriptor", 1920, 1080, 1, {25, 1}, 1, 1, "avci", "v211", 113766400, duration,
             u"AVCI 100\nPanasonic bitstream format\n"},
            Vexilo::CodecTag("avci"), 0, 17, 0, 512, {kAvcIntraStreams}};
}
// x264's plain intra coding: one slice a frame, so no camera family.
const CodingExpected kUnconstrained(std::uint64_t bitRate)
{
    // The pixel aspect is square but stays written as 320/320. This coding gets the indexed flag,
    // no SPS table index and no header buffer, unlike the two AVCI classes above.
    return {{"AVCIEssenceDescriptor", 320, 240, 0, {25, 1}, 320, 320, "avci", "v211", bitRate, 25,
             u"AVC Unconstrained\n"},
            Vexilo::CodecTag("avci"), Vexilo::kIndexedIntra, -1, 0, 0, {kAvcIntraStreams}};
}
// 37683200 is 188416 bytes * 25 * 8, and the text rounds it to 38 Mbps. The same row serves the
// OP1a and OP-Atom files, so the wrapping may not change the rate.
const CodingExpected kDnx36{{"DNxEssenceDescriptor", 1920, 1080, 0, {25, 1}, 1, 1, "AVdn", "uyv7", 37683200, 25,
                             u"Compression ID: DNxHD 1253\nEffective Video Bitrate: 38 Mbps\n"},
                            Vexilo::CodecTag("dnhd"), 0, -1, 1253, 0,
                            {Vexilo::PixelFormatCode("@DNH"), hostsdk::PixelFormat("uyv7"), hostsdk::PixelFormat("uyv7")}};

// The AVC and DNx files of the shared media. ffmpeg labels its long-GOP H.264
// with register version 0a (the register has 0d); the file is taken as the
// High profile coding it is.
const std::map<std::string, CodingExpected>& AvcAndDnxFiles()
{
    // The DNxHR row expects the profile name in the text where kDnx36 has the number 1253, though
    // both carry the numeric compression ID as a decoder parameter. The long-GOP rows expect a bit
    // rate of 0 even where the duration is known.
    static const std::map<std::string, CodingExpected> files = {
        {"avc/avc_intra50_1080i50.mxf", kAvci50},
        {"avc/avc_intra100_1080i50.mxf", kAvci100(25)},
        {"found/avc_intra100_1080_open_incomplete_header.mxf", kAvci100(1)},
        {"avc/h264_high422_intra_10bit_320x240.mxf", kUnconstrained(1378400)},
        {"avc/h264_hdr_pq_tagged_320x240.mxf", kUnconstrained(1379200)},
        {"avc/h264_high_longgop_320x240.mxf",
         {{"AVCLongGopEssenceDescriptor", 320, 240, 0, {25, 1}, 1, 1, "avl0", "v211", 0, 25,
           u"H.264/MPEG-4 AVC Long GOP High Profile 4:2:0 Unconstrained Coding\n"},
          Vexilo::CodecTag("avc "), Vexilo::kLongGOP, -1, 0, 0,
          {Vexilo::PixelFormatCode("@MIX"), Vexilo::PixelFormatCode("@NFO"), Vexilo::PixelFormatCode("@AVG")}}},
        {"variants/h264_longgop_open_header_unknown_durations.mxf",
         {{"AVCLongGopEssenceDescriptor", 320, 240, 0, {25, 1}, 1, 1, "avl0", "v211", 0, -1,
           u"H.264/MPEG-4 AVC Long GOP High Profile 4:2:0 Unconstrained Coding\n"},
          Vexilo::CodecTag("avc "), Vexilo::kLongGOP, -1, 0, 0,
          {Vexilo::PixelFormatCode("@MIX"), Vexilo::PixelFormatCode("@NFO"), Vexilo::PixelFormatCode("@AVG")}}},
        {"dnx/dnxhd36_1080p25_op1a.mxf", kDnx36},
        {"dnx/dnxhd36_1080p25_opatom.mxf", kDnx36},
        {"dnx/dnxhr_lb_640x360.mxf",
         {{"DNxEssenceDescriptor", 640, 360, 0, {25, 1}, 1, 1, "AVdh", "uyv7", 4096000, 25,
           u"Compression ID: DNxHR LB\nEffective Video Bitrate: 4 Mbps\n"},
          Vexilo::CodecTag("dnhd"), 0, -1, 1274, 0,
          {Vexilo::PixelFormatCode("@DNH"), hostsdk::PixelFormat("uyv7"), hostsdk::PixelFormat("uyv7")}}},
    };
    return files;
}

TEST_F(MediaSelection, AvcAndDnxFiles)
{
    for (const auto& [file, e] : AvcAndDnxFiles()) {
        SCOPED_TRACE(file);
        const auto s = Select(VexiloTest::MediaPath(file));
        ASSERT_EQ(EssenceTest::KindOf(s->mDescriptor), e.common.kind);
        const auto& d = s->mDescriptor;
        Vexilo::ImageInfoRecord r = s->mHost.Image();
        EXPECT_EQ(r.Width(), e.common.width);
        EXPECT_EQ(r.Height(), e.common.height);
        EXPECT_EQ(r.FieldType(), e.common.fieldType);
        EXPECT_EQ(d->mEditRate, e.common.rate);
        EXPECT_EQ(r.PixelAspectNumerator(), e.common.aspectNumerator);
        EXPECT_EQ(r.PixelAspectDenominator(), e.common.aspectDenominator);
        EXPECT_EQ(CodecTagText(r.CodecSubtype()), e.common.subtype);
        EXPECT_EQ(d->mPixelFormat, hostsdk::FindPixelFormat(e.common.pixelFormat)->value);
        EXPECT_EQ(d->mBitRate, e.common.bitRate);
        EXPECT_EQ(d->mDuration, e.common.duration);
        EXPECT_EQ(d->mAnalysisText, e.common.text);
        EXPECT_EQ(d->mCodecTag, e.codecTag);
        EXPECT_EQ(d->GetFlags(), e.flags);
        // An absent parameter becomes -1 here and 0 for the compression ID, the values the table
        // uses for none.
        EXPECT_EQ(d->mDecoderParameters.GetInt("DecoderParameter_StreamSPSTableIndex").value_or(-1), e.spsTableIndex);
        EXPECT_EQ(d->mDecoderParameters.GetInt("DNxHDCompressionID").value_or(0), std::int32_t(e.compressionID));
        EXPECT_EQ(d->GetHeaderBuffer() ? d->GetHeaderBuffer()->Size() : 0u, e.headerBufferSize);
        // Codes are gathered in order and with repeats, so the double uyv7 of the DNx rows counts
        // as two streams; their sizes are not compared.
        std::vector<std::uint32_t> codes;
        for (const auto& format : d->mStreamFormats)
            codes.push_back(format.mFormat);
        EXPECT_EQ(codes, e.streamCodes);
        EXPECT_TRUE(s->mHost.GuardsIntact());
    }
}

// The DNx files' constant frame size indexes every frame where the file has it.
TEST_F(MediaSelection, DnxFramesComeFromTheConstantIndex)
{
    // The edit unit is the step between frames and can exceed the picture: the OP1a file steps by
    // 193536 bytes, while its bit rate comes to 188416 a frame.
    for (const auto& [file, editUnitByteCount] : {std::pair{"dnx/dnxhd36_1080p25_op1a.mxf", 193536u},
                                                  {"dnx/dnxhd36_1080p25_opatom.mxf", 188416u},
                                                  {"dnx/dnxhr_lb_640x360.mxf", 25600u}}) {
        SCOPED_TRACE(file);
        const std::filesystem::path path = VexiloTest::MediaPath(file);
        const auto s = Select(path, editUnitByteCount);
        ASSERT_TRUE(s->mDescriptor);
        const auto& index = s->mDescriptor->GetRawFrameIndex();
        ASSERT_TRUE(index);
        ASSERT_EQ(index->GetFrameCount(), 25);
        // A second walk of the file supplies the element positions. It is not given the edit-unit
        // size, so its offsets are an independent check on the index.
        EssenceTest::FileSupport walk(path);
        // The OP-Atom file's one element holds all frames back to back.
        const bool clip = walk.mFrames.size() == 1;
        for (std::int64_t frame = 0; frame < 25; ++frame) {
            std::uint64_t size = 0, offset = 0;
            std::uint32_t tag = 0;
            ASSERT_TRUE(index->GetFrameLocation(frame, size, offset, tag));
            // In the clip, frame 2 is expected 2 * 188416 = 376832 bytes after the start. The walk
            // knows one size for the whole clip, so frame sizes are compared in the other branch
            // only.
            if (clip) {
                EXPECT_EQ(offset, walk.mFrames[0].mOffset + frame * size);
            } else {
                EXPECT_EQ(offset, walk.mFrames[frame].mOffset);
                EXPECT_EQ(size, walk.mFrames[frame].mSize);
            }
        }
    }
}

// Every other file of the folder: no descriptor of the kinds built so far (their
// kinds come later, they hold no picture, or their descriptor has no picture
// coding label), and nothing thrown.
TEST_F(MediaSelection, OtherFilesFindNoDescriptor)
{
    VEXILO_NEEDS_MEDIA();
    for (const std::string& file : VexiloTest::AllMediaFiles()) {
        if (MPEG2FamilyFiles().count(file) || AvcAndDnxFiles().count(file))
            continue;
        SCOPED_TRACE(file);
        EXPECT_EQ(EssenceTest::KindOf(Select(VexiloTest::MediaPath(file))->mDescriptor), "none");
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
    // stderr is joined to the output so that ffmpeg's own message appears if the exit code is not
    // 0.
    const VexiloTest::CommandRun ffmpeg =
        VexiloTest::RunCommand("ffmpeg -v error -y -f lavfi -i testsrc2=size=1440x1080:rate=25 -frames:v 3 "
                               "-c:v mpeg2video -pix_fmt yuv420p -b:v 20M " +
                               VexiloTest::ShellQuoted(path.string()) + " 2>&1");
    ASSERT_EQ(ffmpeg.exitCode, 0) << ffmpeg.output;
    auto s = Select(path);
    ASSERT_EQ(EssenceTest::KindOf(s->mDescriptor), "MPEG2_420EssenceDescriptor");
    // The label stays as the file has it, with version 03; accepting it does not rewrite it to the
    // register's 08.
    EXPECT_EQ(s->mDescriptor->mCodingLabel, u"06.0e.2b.34.04.01.01.03.04.01.02.02.01.05.03.00");
    EXPECT_EQ(s->mDescriptor->mAnalysisText, u"MPEG-2 420 MPH14\n");
    EXPECT_EQ(s->mHost.Image().Width(), 1440);
    EXPECT_EQ(s->mHost.Image().Height(), 1080);
    EXPECT_EQ(s->mDescriptor->mDuration, 3);
    // Selected starts this at 0, so 1 shows that the selection filled it in.
    EXPECT_EQ(s->mBodySID, 1u);
}

}  // namespace
