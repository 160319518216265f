// Selector 37 through the test host on the shared media: the file-information
// record against the reference results of other tools, the answers for files
// whose coding is not handled yet or that are damaged, and the bytes of the
// record the plug-in may change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/InfoCommand.h"
#include "testhost/GuardedRecord.h"
#include "InitialisedHostTest.h"
#include "testhost/LegacySuiteHost.h"
#include "testhost/RecordBuilders.h"
#include "testhost/TestHost.h"
#include "brellcore/debug/DebugDatabase.h"
#include "brellcore/text/Unicode.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"
#include "support/Reference.h"
#include "support/TestMedia.h"

namespace {

namespace Record = hostsdk::FileInfoRecord;
using VexiloHost::FileInfoReport;

class InfoSelector : public InitialisedHostTest {
protected:
    void SetUp() override
    {
        VEXILO_NEEDS_MEDIA();
        InitialisedHostTest::SetUp();
    }
    void TearDown() override
    {
        InitialisedHostTest::TearDown();
        brellcore::debug::DebugDatabase::Instance().Clear();
    }

    VexiloHost::FileInfoRun Run(const std::string& relative)
    {
        return VexiloHost::RunFileInfo(*mHost, VexiloTest::MediaPath(relative).string());
    }
};

// What the references say, and which tool a row follows where they disagree.
struct Expected {
    const char* file;
    const char* fieldOrder;
    // Where ffprobe and MediaInfo disagree, MediaInfo's value (0: none).
    std::int32_t displayHeight = 0;      // D-10: ffprobe counts the VBI lines of the stored picture
    std::int64_t completeFrames = -1;    // a file cut inside a frame: ffprobe counts the partial one
};

const Expected kMpeg2Family[] = {
    {"mpeg2/mpeg2_420_longgop_320x240.mxf", "progressive"},
    {"mpeg2/mpeg2_422_longgop_1080i50_hd422.mxf", "upper field first"},
    {"mpeg2/mpeg2_intra_420_320x240.mxf", "progressive"},
    {"mpeg2/mpeg2_2997_dropframe_tc.mxf", "progressive"},
    {"mpeg2/mpeg2_23976.mxf", "progressive"},
    {"mpeg2/bmx_mpeg2_576i_index_footer_only.mxf", "upper field first"},
    {"mpeg2/bmx_mpeg2_576i_index_segmented_body_and_footer.mxf", "upper field first"},
    {"d10/d10_imx30_625.mxf", "upper field first", 576},
    {"d10/d10_imx50_525.mxf", "lower field first", 486},
    {"audio/pcm24_4ch_one_track.mxf", "progressive"},
    {"audio/pcm24_8_mono_tracks.mxf", "progressive"},
    {"growing/bmx_singlepass_partitioned_mpeg2_576i.mxf", "upper field first"},
    {"variants/mpeg2_2s_no_rip.mxf", "progressive"},
    {"variants/mpeg2_2s_cut_before_footer.mxf", "progressive"},
    {"variants/mpeg2_2s_open_header_no_footer.mxf", "progressive"},
    {"variants/mpeg2_2s_open_header_unknown_durations.mxf", "progressive"},
    {"variants/mpeg2_2s_open_header_cut_mid_klv.mxf", "progressive", 0, 23},
    {"variants/bmx_hd422_growing_snapshot_no_index_yet.mxf", "upper field first"},
};

// Width, height, rate, duration, time code, field order and audio layout of
// one file against the references.
void ExpectAgreesWithReferences(const VexiloHost::FileInfoRun& run, const Expected& e)
{
    const nlohmann::json ref = VexiloTest::LoadReference(e.file);
    nlohmann::json video;
    std::uint32_t channels = 0;
    std::string sampleRate;
    for (const auto& stream : ref["ffprobe"]["streams"]) {
        if (stream["codec_type"] == "video" && video.is_null())
            video = stream;
        if (stream["codec_type"] == "audio") {
            channels += stream["channels"].get<std::uint32_t>();
            sampleRate = stream["sample_rate"].get<std::string>();
        }
    }
    ASSERT_TRUE(run.opened);
    const FileInfoReport& r = run.report;
    ASSERT_EQ(r.answer, hostsdk::kResultSuccess);
    ASSERT_TRUE(r.hasVideo);
    EXPECT_EQ(r.width, video["width"].get<std::int32_t>());
    // The host shows the display raster: for D-10, MediaInfo's height.
    EXPECT_EQ(r.height, e.displayHeight ? e.displayHeight : video["height"].get<std::int32_t>());
    EXPECT_EQ(std::to_string(r.frameRateNumerator) + "/" + std::to_string(r.frameRateDenominator),
              video["r_frame_rate"].get<std::string>());
    // ffprobe's packet count, except where it counts a picture cut in half:
    // the complete frames are MediaInfo's count there.
    const std::int64_t frames =
        e.completeFrames >= 0 ? e.completeFrames : std::stoll(video["nb_read_packets"].get<std::string>());
    EXPECT_EQ(r.durationFrames, frames);
    EXPECT_EQ(r.startTimecode, ref["ffprobe"]["format"]["tags"]["timecode"].get<std::string>());
    EXPECT_EQ(VexiloHost::FieldOrderText(r.fieldType), e.fieldOrder);
    // Video-only files have no audio to describe.
    ASSERT_EQ(r.hasAudio, channels > 0);
    if (!r.hasAudio)
        return;
    EXPECT_EQ(r.audioChannels, channels);
    EXPECT_EQ(std::to_string(static_cast<int>(r.audioSampleRate)), sampleRate);
    // The audio covers the frames.
    EXPECT_EQ(r.audioSamples, frames * 48000 * r.frameRateDenominator / r.frameRateNumerator);
}

TEST_F(InfoSelector, MPEG2FamilyAgreesWithTheReferences)
{
    for (const Expected& e : kMpeg2Family) {
        SCOPED_TRACE(e.file);
        ExpectAgreesWithReferences(Run(e.file), e);
    }
}

// The AVC and DNx files of the shared media. GStreamer's VC-3 file carries no
// picture essence coding label; it answers 9 (see CodingsWithoutADescriptorAnswer9).
const Expected kAvcAndDnx[] = {
    {"avc/avc_intra50_1080i50.mxf", "upper field first"},
    {"avc/avc_intra100_1080i50.mxf", "upper field first"},
    {"avc/h264_high422_intra_10bit_320x240.mxf", "progressive"},
    {"avc/h264_high_longgop_320x240.mxf", "progressive"},
    {"avc/h264_hdr_pq_tagged_320x240.mxf", "progressive"},
    {"found/avc_intra100_1080_open_incomplete_header.mxf", "upper field first"},
    {"dnx/dnxhd36_1080p25_op1a.mxf", "progressive"},
    {"dnx/dnxhd36_1080p25_opatom.mxf", "progressive"},
    {"dnx/dnxhr_lb_640x360.mxf", "progressive"},
    {"variants/h264_longgop_open_header_unknown_durations.mxf", "progressive"},
};

TEST_F(InfoSelector, AvcAndDnxAgreeWithTheReferences)
{
    for (const Expected& e : kAvcAndDnx) {
        SCOPED_TRACE(e.file);
        ExpectAgreesWithReferences(Run(e.file), e);
    }
}

TEST_F(InfoSelector, UnfinishedFilesReportTheFramesThatAreThereAndGrow)
{
    for (const char* file : {"variants/mpeg2_2s_cut_before_footer.mxf", "variants/mpeg2_2s_open_header_no_footer.mxf",
                             "variants/bmx_hd422_growing_snapshot_no_index_yet.mxf"}) {
        SCOPED_TRACE(file);
        const VexiloHost::FileInfoRun run = Run(file);
        EXPECT_TRUE(run.report.growing);
        EXPECT_GT(run.report.durationFrames, 1);
    }
    EXPECT_FALSE(Run("mpeg2/mpeg2_420_longgop_320x240.mxf").report.growing);
}

// Long clips are indexed speculatively (only the first partition with segments,
// the duration from the last); a tiny threshold makes any clip long.
TEST_F(InfoSelector, SpeculativeIndexingGivesTheSameDurations)
{
    VexiloHost::TestHost::SetSetting("Vexilo.SpeculativeIndexingModeThreshold", "0.0001");
    for (const auto& [file, frames] : {std::pair<const char*, std::int64_t>{"mpeg2/mpeg2_420_longgop_320x240.mxf", 25},
                                       {"mpeg2/bmx_mpeg2_576i_index_segmented_body_and_footer.mxf", 50},
                                       {"growing/bmx_singlepass_partitioned_mpeg2_576i.mxf", 50}}) {
        SCOPED_TRACE(file);
        const VexiloHost::FileInfoRun run = Run(file);
        EXPECT_EQ(run.report.answer, hostsdk::kResultSuccess);
        EXPECT_EQ(run.report.durationFrames, frames);
    }
}

TEST_F(InfoSelector, AudioOnlyFilesAnswerWithTheirAudio)
{
    const VexiloHost::FileInfoRun pcm = Run("audio/pcm24_opatom.mxf");
    EXPECT_EQ(pcm.report.answer, hostsdk::kResultSuccess);
    EXPECT_FALSE(pcm.report.hasVideo);
    ASSERT_TRUE(pcm.report.hasAudio);
    EXPECT_EQ(pcm.report.audioChannels, 1u);
    EXPECT_EQ(pcm.report.audioSampleType, 4u);  // 24-bit
    EXPECT_EQ(pcm.report.audioSamples, 48000);
    // An unfinished file cut inside its one sound KLV: the samples that are there.
    const VexiloHost::FileInfoRun cut = Run("variants/pcm16_opatom_open_header_cut_mid_klv.mxf");
    EXPECT_EQ(cut.report.answer, hostsdk::kResultSuccess);
    EXPECT_EQ(cut.report.audioSamples, 28795);
    // A-law frame-wrapped sound is not a coding the audio description knows:
    // neither video nor audio is reported.
    EXPECT_EQ(Run("audio/gst_alaw_only.mxf").report.answer, 32);
}

// GStreamer writes its VC-3 descriptor without a picture essence coding label:
// no kind is offered such a file, whatever its frames' headers say.
TEST_F(InfoSelector, CodingsWithoutADescriptorAnswer9)
{
    for (const char* file : {"dv/dv25_pal_420.mxf", "j2k/j2k_native_422_320x240.mxf", "dnx/gst_dnxhd36_1080p25.mxf"}) {
        SCOPED_TRACE(file);
        const VexiloHost::FileInfoRun run = Run(file);
        ASSERT_TRUE(run.opened);
        EXPECT_EQ(run.report.answer, 9);
        EXPECT_FALSE(run.report.hasVideo);
    }
}

// Only the fields of the record the plug-in documents writing may change; in
// the video part (from offset 2) that is 35 of its 56 bytes.
TEST_F(InfoSelector, OnlyDocumentedBytesChange)
{
    const std::vector<VexiloHost::ByteRange> allowed = {
        {0, 1},    // has video
        {1, 1},    // has audio
        {2, 4},    // width
        {6, 4},    // height
        {12, 2},   // 32
        {14, 4},   // codec subtype
        {18, 1},   // field type
        {22, 1},   // 5, or 1 for the BGRA pixel formats
        {26, 1},   // 0 for the BGRA pixel formats
        {31, 1},   // one frame of video and no audio
        {32, 1},   // 0
        {34, 4},   // pixel aspect numerator
        {38, 4},   // pixel aspect denominator
        {50, 4},   // 1, 0 for the catch-all descriptor
        {54, 4},   // 1
        {162, 8},  // edit rate
        {174, 4},  // audio channels
        {178, 4},  // audio sample rate
        {182, 4},  // audio sample type
        {186, 8},  // audio samples
        {194, 4},  // 0 with audio
        {198, 8},  // the importer object
        {219, 1},  // 0 with audio
        {Record::kClipName, Record::kClipNameCapacity * 2},
        {Record::kFilePath, Record::kFilePathCapacity * 2},
        {4835, 1},  // still growing
        {5349, 8},  // duration in frames
    };
    for (const char* file : {"mpeg2/mpeg2_422_longgop_1080i50_hd422.mxf", "audio/pcm16_opatom.mxf",
                             "variants/mpeg2_2s_open_header_cut_mid_klv.mxf", "dv/dv25_pal_420.mxf",
                             "avc/avc_intra50_1080i50.mxf", "avc/h264_high_longgop_320x240.mxf",
                             "dnx/dnxhd36_1080p25_op1a.mxf"}) {
        SCOPED_TRACE(file);
        const std::u16string path = brellcore::text::UTF8to16(VexiloTest::MediaPath(file).string());
        VexiloHost::OpenRequest open(path);
        ASSERT_EQ(mHost->Call(hostsdk::kSelectorOpenFile, open.Result().Argument(), open.Record().Argument()), 0);
        VexiloHost::InfoRequest info(path);
        info.Record().Write<void*>(Record::kImporter, open.Importer());
        info.Record().Write<std::uint8_t>(Record::kStopGrowingMonitor, 0);
        mHost->Call(hostsdk::kSelectorGetInfo, info.Access().Argument(), info.Record().Argument());
        EXPECT_EQ(info.Record().UnexpectedChanges(allowed), "");
        EXPECT_TRUE(info.Record().GuardsIntact());
        mHost->Call(hostsdk::kSelectorQuietFile, 0, hostsdk::AsArgument(open.Importer()));
        mHost->Call(hostsdk::kSelectorCloseFile, 0, hostsdk::AsArgument(open.Importer()));
    }
}

TEST_F(InfoSelector, PathOfThePrimaryFileFillsItsField)
{
    const std::string file = VexiloTest::MediaPath("mpeg2/mpeg2_23976.mxf").string();
    const VexiloHost::FileInfoRun run = VexiloHost::RunFileInfo(*mHost, file);
    EXPECT_EQ(brellcore::text::UTF16to8(run.report.filePath), file);
    EXPECT_NE(run.report.analysisText.find("MPEG-2"), std::string::npos) << run.report.analysisText;
}

}  // namespace
