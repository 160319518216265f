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
#include "hostsdk/FileRecords.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"
#include "testhost/RecordBuilders.h"
#include "support/Reference.h"
#include "support/TestMedia.h"
#include "testhost/UsageReportingSuiteHost.h"

namespace {

using VexiloHost::FileInfoReport;

// Runs file-information requests against an initialised plug-in and starts each case with an empty
// usage report list. Media is not demanded in SetUp: the cases that read shared files ask for it
// themselves, so those that write their own fixtures also run without it.
class JPEG2000AndDVInfo : public InitialisedHostTest {
protected:
    void SetUp() override
    {
        InitialisedHostTest::SetUp();
        // Comes after the host's initialisation, so the report counts in the cases cover only the
        // requests they make themselves.
        VexiloHost::UsageReportingSuiteHost::Instance().Reset();
    }
    VexiloHost::FileInfoRun Run(const std::string& path) { return VexiloHost::RunFileInfo(*mHost, path); }
};

// One row per file, holding what is checked against fixed values instead of the reference JSON.
// The coding line is searched for as a substring with its line breaks, so the lines must follow
// each other directly in the analysis text.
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

// Writes a ratio the way ffprobe does, without reducing it. The plug-in must therefore report the
// same terms as the reference: 32 and 30 would give "32:30" and not match "16:15".
std::string Ratio(std::int64_t a, std::int64_t b) { return std::to_string(a) + ":" + std::to_string(b); }

TEST_F(JPEG2000AndDVInfo, AgreeWithTheReferences)
{
    VEXILO_NEEDS_MEDIA();
    // An ASSERT that fails inside this loop ends the whole case, so the files after it go
    // unchecked; a failed EXPECT lets the loop go on. The trace adds the file name to either
    // message.
    for (const Expected& e : kFiles) {
        SCOPED_TRACE(e.file);
        const nlohmann::json ref = VexiloTest::LoadReference(e.file);
        nlohmann::json video;
        std::uint32_t channels = 0;
        for (const auto& stream : ref["ffprobe"]["streams"]) {
            // Only the first video stream is kept, as the JSON value is null until one has been
            // stored.
            if (stream["codec_type"] == "video" && video.is_null())
                video = stream;
            // Channels add up over the audio streams, since a file may hold one stream per track:
            // two mono streams count as 2. A total of 0 means that no audio may be reported.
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
        // The reference holds the packet count as text, hence the conversion. Each packet is taken
        // as one frame.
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
            // The sound must last as long as the picture at 48000 Hz. Multiplying before dividing
            // keeps the 1001 rates exact until the last step, which rounds down: 10 frames at
            // 30000/1001 give 16016 samples, one frame gives 1601 instead of 1601.6.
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
        // Copied out of the temporary reference document. Only its first decoded sound entry is
        // compared.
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
    // Kept as a string because the report has to name this same path at the end.
    const std::string pq = (dir / "pq.mxf").string();
    VexiloFixtures::FixtureSpec spec = VexiloFixtures::JPEG2000(5);
    VexiloFixtures::MasteringDisplay display;
    // Each x,y pair is given as text and must come back in the report unchanged, with no rounding
    // or reformatting. The display has to be filled in before the document is built from it below.
    display.red = "0.708,0.292";
    display.green = "0.17,0.797";
    display.blue = "0.131,0.046";
    display.whitePoint = "0.3127,0.329";
    spec.genericStream = VexiloFixtures::GenericStreamDocument(VexiloFixtures::DolbyEDRDocument(display));
    VexiloFixtures::WriteFixture(pq, spec);
    ASSERT_EQ(Run(pq).report.answer, hostsdk::kResultSuccess);
    const auto reports = VexiloHost::UsageReportingSuiteHost::Instance().Reports();
    // Fatal, because the lines below index the first report. Exactly one is expected for one
    // request.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(brellcore::text::UTF16to8(reports[0].text),
              "PQ;RedPrimary=0.708,0.292;GreenPrimary=0.17,0.797;BluePrimary=0.131,0.046;WhitePoint=0.3127,0.329");
    EXPECT_EQ(brellcore::text::UTF16to8(reports[0].path), pq);
}

TEST_F(JPEG2000AndDVInfo, NoReportWithoutAPQMasteringDisplay)
{
    VexiloTest::TempDir dir;
    VexiloFixtures::MasteringDisplay lower;
    // Differs from the reported "PQ" only in case, and must not count as PQ: the encoding name is
    // matched case-sensitively.
    lower.encoding = "pq";
    VexiloFixtures::FixtureSpec spec = VexiloFixtures::JPEG2000(5);
    spec.genericStream = VexiloFixtures::GenericStreamDocument(VexiloFixtures::DolbyEDRDocument(lower));
    VexiloFixtures::WriteFixture(dir / "pq-lower.mxf", spec);
    EXPECT_EQ(Run((dir / "pq-lower.mxf").string()).report.answer, hostsdk::kResultSuccess);
    // PQ signalled only by the picture descriptor's transfer characteristic.
    if (std::filesystem::exists(VexiloTest::MediaPath("avc/h264_hdr_pq_tagged_320x240.mxf")))
        Run(VexiloTest::MediaPath("avc/h264_hdr_pq_tagged_320x240.mxf").string());
    // Covers both requests, as the list is not reset between them. Where the media file is absent,
    // it covers the lower-case fixture alone.
    EXPECT_TRUE(VexiloHost::UsageReportingSuiteHost::Instance().Reports().empty());
}

}  // namespace

namespace {

namespace Record = hostsdk::FileInfoRecord;

// Writes a small MXF file from a specification for each request and asks the plug-in about it, so
// variants of a coding can be tested that the shared media need not contain. Info returns the
// usual report; Pulldown makes the selector calls itself to read two fields straight from the
// record.
class CodingFixtures : public JPEG2000AndDVInfo {
protected:
    FileInfoReport Info(const VexiloFixtures::FixtureSpec& spec, const std::string& name)
    {
        const std::string path = (mDir / name).string();
        // The file must be complete on disk before the request opens it. Cases with several
        // fixtures give each its own name, so none overwrites another.
        VexiloFixtures::WriteFixture(path, spec);
        return Run(path).report;
    }
    // The record's pulldown values after a file-information request.
    std::pair<std::uint32_t, std::uint32_t> Pulldown(const VexiloFixtures::FixtureSpec& spec, const std::string& name)
    {
        const std::filesystem::path file = mDir / name;
        VexiloFixtures::WriteFixture(file, spec);
        const std::u16string path = brellcore::text::UTF8to16(file.string());
        VexiloHost::OpenRequest open(path);
        // Opening comes first, since it yields the importer that the information request needs.
        // The check is an EXPECT because gtest's fatal assertions cannot be used in a function
        // that returns a value.
        EXPECT_EQ(mHost->Call(hostsdk::kSelectorOpenFile, open.Result().Argument(), open.Record().Argument()), 0);
        VexiloHost::InfoRequest info(path);
        // Ties the information request to the file just opened; the same importer is passed again
        // to close it.
        info.Record().Write<void*>(Record::kImporter, open.Importer());
        EXPECT_EQ(mHost->Call(hostsdk::kSelectorGetInfo, info.Access().Argument(), info.Record().Argument()),
                  hostsdk::kResultSuccess);
        const auto values = std::make_pair(info.Record().Read<std::uint32_t>(Record::kPulldown),
                                           info.Record().Read<std::uint32_t>(Record::kPulldownPhase));
        mHost->Call(hostsdk::kSelectorCloseFile, 0, hostsdk::AsArgument(open.Importer()));
        return values;
    }

    // Outlives the plug-in's use of the files: gtest calls TearDown, which shuts the host down,
    // before it destroys the fixture and its members.
    VexiloTest::TempDir mDir;
};

TEST_F(CodingFixtures, RGBAAndXYZWithASubDescriptor)
{
    VexiloFixtures::FixtureSpec xyz = VexiloFixtures::JPEG2000(5);
    VexiloFixtures::MakeRGBA(xyz, {{'X', 12}, {'Y', 12}, {'Z', 12}});
    // JPEG 2000 stores a component's bit depth less one, so 11 stands for the 12 bits of the
    // layout above and of the expected text.
    VexiloFixtures::AddJ2KSubDescriptor(xyz, 0, {11, 11, 11});
    FileInfoReport r = Info(xyz, "xyz.mxf");
    ASSERT_EQ(r.answer, hostsdk::kResultSuccess);
    EXPECT_NE(r.analysisText.find("XYZ 4:4:4 12 bit\nJPEG 2000\n"), std::string::npos) << r.analysisText;

    // Without a layout the depth and the count come from the sub-descriptor,
    // found in the header metadata when the descriptor does not link it.
    VexiloFixtures::FixtureSpec rgba = VexiloFixtures::JPEG2000(5);
    VexiloFixtures::MakeRGBAWithoutLayout(rgba);
    // Four components of 9, so 10 bits each, must be read as RGBA with a full-resolution alpha,
    // 4:4:4:4.
    VexiloFixtures::AddJ2KSubDescriptor(rgba, 0, {9, 9, 9, 9}, false);
    r = Info(rgba, "rgba.mxf");
    ASSERT_EQ(r.answer, hostsdk::kResultSuccess);
    EXPECT_NE(r.analysisText.find("RGBA 4:4:4:4 10 bit\n"), std::string::npos) << r.analysisText;

    VexiloFixtures::FixtureSpec five = VexiloFixtures::JPEG2000(5);
    VexiloFixtures::MakeRGBAWithoutLayout(five);
    // Five components fit no known pixel layout, so the file is refused. The 9s here are depths
    // less one; the 9 expected below is the answer code and has nothing to do with them.
    VexiloFixtures::AddJ2KSubDescriptor(five, 0, {9, 9, 9, 9, 9});
    EXPECT_EQ(Info(five, "five.mxf").answer, 9);
}

TEST_F(CodingFixtures, TwoFieldJPEG2000WithHDRMetadata)
{
    VexiloFixtures::FixtureSpec spec = VexiloFixtures::JPEG2000(6);
    VexiloFixtures::MakeTwoFields(spec);
    spec.genericStream = VexiloFixtures::GenericStreamDocument(VexiloFixtures::DolbyEDRDocument());
    const FileInfoReport r = Info(spec, "fields.mxf");
    ASSERT_EQ(r.answer, hostsdk::kResultSuccess);
    EXPECT_EQ(VexiloHost::FieldOrderText(r.fieldType), "upper field first");
    EXPECT_EQ(r.height, 240);
    // The two fields of an element make one frame, so six elements count as 6 and not 12.
    EXPECT_EQ(r.durationFrames, 6);
    // A document with the default mastering display is enough for a report. This is checked before
    // the next request, whose fixture still carries the same document.
    EXPECT_EQ(VexiloHost::UsageReportingSuiteHost::Instance().Reports().size(), 1u);

    // One field per element cannot be decoded as a frame.
    VexiloFixtures::MakeTwoFields(spec, 1);
    EXPECT_EQ(Info(spec, "one-field.mxf").answer, 9);
}

TEST_F(CodingFixtures, DVWithVAUXPacks)
{
    using VexiloFixtures::DVFormat;
    // The pair is the pulldown value, then its phase. Both packs give pulldown 1, but the phase is
    // not simply the pack's last argument: 2 gives 2 here, while 4 in the next one gives 6.
    EXPECT_EQ(Pulldown(VexiloFixtures::DV(DVFormat::DV25_525, 10, 30000, 1001, {VexiloFixtures::Vaux64(0x80, 0x24, 2)}),
                       "pulldown.mxf"),
              std::make_pair(1u, 2u));
    EXPECT_EQ(Pulldown(VexiloFixtures::DV(DVFormat::DVCPRO50_525, 10, 30000, 1001,
                                          {VexiloFixtures::Vaux64(0xc0, 0x24, 4)}),
                       "advanced.mxf"),
              std::make_pair(1u, 6u));

    // 720p DV 100 at 59.94 whose frames are 29.97: every other edit unit.
    const FileInfoReport r = Info(VexiloFixtures::DV(DVFormat::DV100_720_60, 10, 60000, 1001,
                                                     {VexiloFixtures::Vaux64(0x00, 0x30, 0)}),
                                  "720p.mxf");
    ASSERT_EQ(r.answer, hostsdk::kResultSuccess);
    // Rate and count are halved together, which keeps the running time: 10 units at 60000/1001 and
    // 5 frames at 30000/1001 both last about 0.167 seconds. Halving only one would double or halve
    // the clip's length.
    EXPECT_EQ(r.frameRateNumerator, 30000u);
    EXPECT_EQ(r.frameRateDenominator, 1001u);
    EXPECT_EQ(r.durationFrames, 5);
    EXPECT_EQ(VexiloHost::CodecText(r.codecSubtype), "dvn7");
    // The stored width, not the 1280 pixels shown: DV 100 keeps 720-line pictures at 960 samples a
    // line, each 4/3 as wide as high.
    EXPECT_EQ(r.width, 960);
    EXPECT_EQ(r.height, 720);
}

}  // namespace
