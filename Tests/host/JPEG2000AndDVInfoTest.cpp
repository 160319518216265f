// Selector 37 through the test host on the JPEG 2000 and DV files of the shared
// media and of the found/ folder, against the reference readings of other
// tools; and the HDR usage report of files whose mastering display says PQ.
#include <gtest/gtest.h>

#include <string>

#include "InitialisedHostTest.h"
#include "brellcore/text/Unicode.h"
#include "commands/InfoCommand.h"
#include "fixtures/CodingFixtures.h"
#include "fixtures/FixtureLayout.h"
#include "hostsdk/ResultCodes.h"
#include "support/Reference.h"
#include "support/TestMedia.h"
#include "testhost/UsageReportingSuiteHost.h"

namespace {

using VexiloHost::FileInfoReport;

class JPEG2000AndDVInfo : public InitialisedHostTest {
protected:
    void SetUp() override
    {
        InitialisedHostTest::SetUp();
        VexiloHost::UsageReportingSuiteHost::Instance().Reset();
    }
    VexiloHost::FileInfoRun Run(const std::string& path) { return VexiloHost::RunFileInfo(*mHost, path); }
};

struct Expected {
    const char* file;
    const char* codec;
    const char* fieldOrder;
    const char* codingLine;  // the analysis line of the coding
};

// DV of 525 and 625 lines is stored lower field first whatever the line map
// of the descriptor says (which the references follow for the 525-line file).
const Expected kFiles[] = {
    {"j2k/j2k_native_422_320x240.mxf", "j2k1", "progressive", "YCrCb 4:2:2 8 bit\nJPEG 2000\n"},
    {"j2k/j2k_openjpeg_422_10bit_320x240.mxf", "j2k1", "progressive", "YCrCb 4:2:2 10 bit\nJPEG 2000\n"},
    {"j2k/j2k_native_opatom_320x240.mxf", "j2k1", "progressive", "YCrCb 4:2:2 8 bit\nJPEG 2000\n"},
    {"found/j2k_broadcast_profile_one_frame.mxf", "j2k1", "progressive", "YCrCb 4:2:2 10 bit\nJPEG 2000\n"},
    {"dv/dv25_pal_420.mxf", "dsvp", "lower field first", "DV 25\n"},
    {"dv/dv25_ntsc_411.mxf", "dsvn", "lower field first", "DVCPRO 25\n"},
    {"dv/dv50_pal.mxf", "dvp5", "lower field first", "DVCPRO 50\n"},
    {"dv/dvcprohd_1080i50.mxf", "dvp1", "upper field first", "DV 100\n"},
};

std::string Ratio(std::int64_t a, std::int64_t b) { return std::to_string(a) + ":" + std::to_string(b); }

TEST_F(JPEG2000AndDVInfo, AgreeWithTheReferences)
{
    VEXILO_NEEDS_MEDIA();
    for (const Expected& e : kFiles) {
        SCOPED_TRACE(e.file);
        const nlohmann::json ref = VexiloTest::LoadReference(e.file);
        nlohmann::json video;
        std::uint32_t channels = 0;
        for (const auto& stream : ref["ffprobe"]["streams"]) {
            if (stream["codec_type"] == "video" && video.is_null())
                video = stream;
            if (stream["codec_type"] == "audio")
                channels += stream["channels"].get<std::uint32_t>();
        }
        const VexiloHost::FileInfoRun run = Run(VexiloTest::MediaPath(e.file).string());
        ASSERT_TRUE(run.opened);
        const FileInfoReport& r = run.report;
        ASSERT_EQ(r.answer, hostsdk::kResultSuccess);
        ASSERT_TRUE(r.hasVideo);
        EXPECT_EQ(r.width, video["width"].get<std::int32_t>());
        EXPECT_EQ(r.height, video["height"].get<std::int32_t>());
        EXPECT_EQ(std::to_string(r.frameRateNumerator) + "/" + std::to_string(r.frameRateDenominator),
                  video["r_frame_rate"].get<std::string>());
        EXPECT_EQ(r.durationFrames, std::stoll(video["nb_read_packets"].get<std::string>()));
        EXPECT_EQ(Ratio(r.pixelAspectNumerator, r.pixelAspectDenominator),
                  video["sample_aspect_ratio"].get<std::string>());
        EXPECT_EQ(r.startTimecode, ref["ffprobe"]["format"]["tags"]["timecode"].get<std::string>());
        EXPECT_EQ(VexiloHost::FieldOrderText(r.fieldType), e.fieldOrder);
        EXPECT_EQ(VexiloHost::CodecText(r.codecSubtype), e.codec);
        EXPECT_NE(r.analysisText.find(e.codingLine), std::string::npos) << r.analysisText;
        EXPECT_EQ(r.hasAudio, channels > 0);
        if (channels > 0) {
            EXPECT_EQ(r.audioChannels, channels);
            EXPECT_EQ(r.audioSamples, r.durationFrames * 48000 * r.frameRateDenominator / r.frameRateNumerator);
        }
    }
}

// The sound-only files of found/: channels and samples as ffmpeg decodes them.
TEST_F(JPEG2000AndDVInfo, FoundSoundFilesAgreeWithTheReferences)
{
    VEXILO_NEEDS_MEDIA();
    for (const char* file : {"found/imf_pcm24_clipwrap_vbe_no_entries.mxf", "found/imf_pcm24_nul_terminated_strings.mxf"}) {
        SCOPED_TRACE(file);
        const nlohmann::json audio = VexiloTest::LoadReference(file)["audio_md5"][0];
        const FileInfoReport r = Run(VexiloTest::MediaPath(file).string()).report;
        ASSERT_EQ(r.answer, hostsdk::kResultSuccess);
        EXPECT_FALSE(r.hasVideo);
        EXPECT_EQ(r.audioChannels, audio["channels"].get<std::uint32_t>());
        EXPECT_EQ(std::to_string(static_cast<int>(r.audioSampleRate)), audio["sample_rate"].get<std::string>());
        EXPECT_EQ(r.audioSamples, audio["samples"].get<std::int64_t>());
    }
    // Its one sound KLV is empty: nothing to report.
    EXPECT_EQ(Run(VexiloTest::MediaPath("found/bwf_clipwrap_open_header_no_index.mxf").string()).report.answer, 32);
}

// A PQ file's mastering display goes to the host's usage report: the primaries
// red, green, blue and the white point.
TEST_F(JPEG2000AndDVInfo, PQMasteringDisplayIsReported)
{
    VexiloTest::TempDir dir;
    const std::string pq = (dir / "pq.mxf").string();
    VexiloFixtures::FixtureSpec spec = VexiloFixtures::JPEG2000(5);
    VexiloFixtures::MasteringDisplay display;
    display.red = "0.708,0.292";
    display.green = "0.17,0.797";
    display.blue = "0.131,0.046";
    display.whitePoint = "0.3127,0.329";
    spec.genericStream = VexiloFixtures::GenericStreamDocument(VexiloFixtures::DolbyEDRDocument(display));
    VexiloFixtures::WriteFixture(pq, spec);
    ASSERT_EQ(Run(pq).report.answer, hostsdk::kResultSuccess);
    const auto reports = VexiloHost::UsageReportingSuiteHost::Instance().Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(brellcore::text::UTF16to8(reports[0].text),
              "PQ;RedPrimary=0.708,0.292;GreenPrimary=0.17,0.797;BluePrimary=0.131,0.046;WhitePoint=0.3127,0.329");
    EXPECT_EQ(brellcore::text::UTF16to8(reports[0].path), pq);
}

TEST_F(JPEG2000AndDVInfo, NoReportWithoutAPQMasteringDisplay)
{
    VexiloTest::TempDir dir;
    VexiloFixtures::MasteringDisplay lower;
    lower.encoding = "pq";
    VexiloFixtures::FixtureSpec spec = VexiloFixtures::JPEG2000(5);
    spec.genericStream = VexiloFixtures::GenericStreamDocument(VexiloFixtures::DolbyEDRDocument(lower));
    VexiloFixtures::WriteFixture(dir / "pq-lower.mxf", spec);
    EXPECT_EQ(Run((dir / "pq-lower.mxf").string()).report.answer, hostsdk::kResultSuccess);
    // PQ signalled only by the picture descriptor's transfer characteristic.
    if (std::filesystem::exists(VexiloTest::MediaPath("avc/h264_hdr_pq_tagged_320x240.mxf")))
        Run(VexiloTest::MediaPath("avc/h264_hdr_pq_tagged_320x240.mxf").string());
    EXPECT_TRUE(VexiloHost::UsageReportingSuiteHost::Instance().Reports().empty());
}

}  // namespace
