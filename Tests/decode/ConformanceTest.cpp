// Every frame of the MPEG-2 family, AVC, DNx, JPEG 2000 and DV media, asked for
// with the test host tool as a host does, against the reference hashes of the
// shared media. DV frames reach the host undecoded and the tool decodes them.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "MediaFrames.h"
#include "fixtures/FixtureLayout.h"
#include "fixtures/FixturePresets.h"
#include "support/Command.h"
#include "support/TestMedia.h"

namespace {

using VexiloTest::MediaPath;
using VexiloTest::ShellQuoted;

// The folders whose codings the built descriptors accept.
const char* const kFolders[] = {"mpeg2/", "d10/", "growing/", "variants/", "audio/", "avc/", "dnx/", "j2k/", "dv/", "found/"};

// Files of those folders that no built descriptor takes, and why.
const std::map<std::string, std::string> kRefused = {
    {"mpeg2/gst_mpeg2_bwf16.mxf", "the profile-only MPEG-2 label is in no table"},
    {"audio/gst_mpeg2_alaw.mxf", "the profile-only MPEG-2 label is in no table"},
    // GStreamer writes VC-3 without a picture essence coding label: no kind is
    // offered the file (its information answers 9).
    {"dnx/gst_dnxhd36_1080p25.mxf", "the VC-3 descriptor has no picture essence coding label"},
    {"j2k/gst_j2k_openjpeg_320x240.mxf", "its picture coding label is malformed"},
    {"found/imf_j2k_rgb_640x360_track_file.mxf", "the IMF JPEG 2000 profile label is in no table"},
};

// Codings whose host format is not the decoder's layout: 4:2:0 AVC is
// delivered as 10-bit 4:2:2 ("v211"), checked against ffmpeg's conversion.
// ffmpeg's long-GOP H.264 indexes flag B-frames with every temporal offset 0:
// their frames are checked in the display order of the stream.
const std::map<std::string, std::string> kFormatChanges = {
    {"avc/avc_intra50_1080i50.mxf", "format=yuv422p10le"},
    {"avc/h264_high_longgop_320x240.mxf", "format=yuv422p10le"},
    {"variants/h264_longgop_open_header_unknown_durations.mxf", "format=yuv422p10le"},
};

// D-10 frames hold lines above the picture the clip reports: the intra decoder
// drops them, and the reference is cropped the same way.
const std::map<std::string, std::string> kCrops = {
    {"d10/d10_imx30_625.mxf", "crop=720:576:0:32"},
    {"d10/d10_imx50_525.mxf", "crop=720:486:0:26"},
};

constexpr char kCutMidKLV[] = "variants/mpeg2_2s_open_header_cut_mid_klv.mxf";

std::vector<std::string> ConformanceFiles()
{
    std::vector<std::string> files;
    for (const std::string& file : VexiloTest::AllMediaFiles()) {
        bool listed = false;
        for (const char* folder : kFolders)
            listed = listed || file.rfind(folder, 0) == 0;
        if (!listed || kRefused.count(file))
            continue;
        const nlohmann::json reference = QuenzaTest::ReferenceFor(file);
        if (reference.contains("video_framemd5") && reference["video_framemd5"].contains("native"))
            files.push_back(file);
    }
    return files;
}

// "FRAME MD5" lines of the tool, by frame.
std::map<std::int64_t, std::string> FrameHashes(const std::string& output)
{
    static const std::regex line(R"(^(\d+) ([0-9a-f]{32})$)");
    std::map<std::int64_t, std::string> hashes;
    std::istringstream in(output);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_match(text, m, line))
            hashes[std::stoll(m[1])] = m[2];
    }
    return hashes;
}

// ffmpeg's own hashes of a filtered decode, for the cropped references, one
// for every decoded frame; empty when ffmpeg is not there.
std::vector<std::string> FilteredReference(const std::string& file, const std::string& filter)
{
    const std::string command = "ffmpeg -nostdin -v error -i " + ShellQuoted(MediaPath(file).string()) +
                                " -map 0:v:0 -fps_mode passthrough -vf " + filter + " -f framemd5 - 2>/dev/null";
    std::vector<std::string> hashes;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return hashes;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        const std::string text(buffer);
        if (text.empty() || text[0] == '#')
            continue;
        const std::size_t comma = text.rfind(", ");
        if (comma != std::string::npos)
            hashes.push_back(text.substr(comma + 2, 32));
    }
    ::pclose(pipe);
    return hashes;
}

struct ReferenceLists {
    std::vector<std::string> native;
    std::vector<std::string> bgra;
    std::string matrix = "bt601";
    std::string range = "tv";
};

ReferenceLists ReferenceOf(const std::string& file)
{
    ReferenceLists lists;
    const nlohmann::json reference = QuenzaTest::ReferenceFor(file);
    const nlohmann::json& hashes = reference["video_framemd5"];
    lists.native =
        QuenzaTest::ReferenceMD5s(file, hashes.contains("native_all_frames") ? "native_all_frames" : "native");
    lists.bgra = QuenzaTest::ReferenceMD5s(file, hashes.contains("bgra_all_frames") ? "bgra_all_frames" : "bgra");
    for (const nlohmann::json& stream : reference["ffprobe"]["streams"]) {
        if (stream.value("codec_type", "") != "video")
            continue;
        const std::string space = stream.value("color_space", "");
        lists.matrix = space == "bt709" ? "bt709" : space == "bt2020nc" ? "bt2020" : "bt601";
        lists.range = stream.value("color_range", "") == "pc" ? "pc" : "tv";
        break;
    }
    const auto crop = kCrops.find(file);
    if (crop != kCrops.end()) {
        lists.native = FilteredReference(file, crop->second);
        lists.bgra = FilteredReference(file, crop->second + ",format=bgra");
    }
    const auto format = kFormatChanges.find(file);
    if (format != kFormatChanges.end()) {
        lists.native = FilteredReference(file, format->second);
        lists.bgra = FilteredReference(file, format->second + ",format=bgra");
    }
    return lists;
}

class Conformance : public ::testing::TestWithParam<std::string> {
protected:
    // The frames the tool answered, checked against the list; the cut file's
    // last frame is its patch.
    static void ExpectFrames(const std::string& file, const std::map<std::int64_t, std::string>& got,
                             const std::vector<std::string>& expected)
    {
        ASSERT_FALSE(got.empty());
        for (const auto& [frame, md5] : got) {
            if (file == kCutMidKLV && frame == 22) {
                EXPECT_EQ(md5, got.at(21)) << "frame 22 is frame 21's patch";
                continue;
            }
            ASSERT_LT(static_cast<std::size_t>(frame), expected.size());
            EXPECT_EQ(md5, expected[static_cast<std::size_t>(frame)]) << "frame " << frame;
        }
    }
};

TEST_P(Conformance, EveryFrameEqualsTheReference)
{
    const std::string file = GetParam();
    const ReferenceLists reference = ReferenceOf(file);
    if (reference.native.empty())
        GTEST_SKIP() << "ffmpeg is needed for the cropped or converted reference";

    const VexiloTest::CommandRun native = VexiloTest::RunHostTool("frames " + ShellQuoted(MediaPath(file).string()) +
                                                               " --md5");
    ASSERT_EQ(native.exitCode, 0) << native.output;
    const std::map<std::int64_t, std::string> frames = FrameHashes(native.output);
    const std::size_t count = file == kCutMidKLV ? 23 : reference.native.size();
    EXPECT_EQ(frames.size(), count);
    ExpectFrames(file, frames, reference.native);

    const VexiloTest::CommandRun bgra = VexiloTest::RunHostTool(
        "frames " + ShellQuoted(MediaPath(file).string()) + " --md5 bgra --matrix " + reference.matrix +
        " --color-range " + reference.range);
    ASSERT_EQ(bgra.exitCode, 0) << bgra.output;
    ExpectFrames(file, FrameHashes(bgra.output), reference.bgra);
}

INSTANTIATE_TEST_SUITE_P(SharedMedia, Conformance, ::testing::ValuesIn(ConformanceFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return VexiloTest::MediaTestName(info.param);
                         });

// The order of the requests and the number of host threads change nothing.
TEST(ConformanceOrder, RandomReverseAndThreadedRequestsGiveTheSameFrames)
{
    const std::string file = "variants/mpeg2_2s_no_rip.mxf";
    const std::vector<std::string> reference = QuenzaTest::ReferenceMD5s(file, "native");
    for (const char* options : {"--reverse", "--random 80 --seed 7", "--random 80 --threads 16", "--threads 16"}) {
        SCOPED_TRACE(options);
        const VexiloTest::CommandRun run = VexiloTest::RunHostTool("frames " + ShellQuoted(MediaPath(file).string()) +
                                                                " --md5 " + options);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::map<std::int64_t, std::string> frames = FrameHashes(run.output);
        ASSERT_FALSE(frames.empty());
        for (const auto& [frame, md5] : frames)
            EXPECT_EQ(md5, reference.at(static_cast<std::size_t>(frame))) << "frame " << frame;
    }
}

}  // namespace

namespace {

// The shared AVC-Intra 50 and 100 frames without their 512-byte parameter-set
// header, in a file of their own: the plug-in decodes them with the class's
// parameter-set template to the same pixels.
TEST(ConformanceTemplates, AvcIntraFramesWithoutParameterSets)
{
    VEXILO_NEEDS_MEDIA();
    struct Case {
        const char* file;
        const char* label;
        std::uint32_t width;
    };
    for (const Case& c : {Case{"avc/avc_intra50_1080i50.mxf", "06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.21.02", 1440},
                          Case{"avc/avc_intra100_1080i50.mxf", "06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.31.02", 1920}}) {
        SCOPED_TRACE(c.file);
        const std::vector<std::string> expected = FilteredReference(c.file, "format=yuv422p10le");
        if (expected.empty())
            GTEST_SKIP() << "ffmpeg is needed for the converted reference";
        std::vector<std::vector<std::uint8_t>> frames = QuenzaTest::ReadPictureFrames(c.file);
        frames.resize(3);
        for (auto& frame : frames)
            frame.erase(frame.begin(), frame.begin() + 512);
        VexiloTest::TempDir dir;
        const std::filesystem::path path = dir / "bare.mxf";
        VexiloFixtures::WriteFixture(path, VexiloFixtures::AvcFrames(frames, MXF::SDK::Types::UniversalLabel(std::string(c.label)),
                                                                     c.width, 1080, 3));
        const VexiloTest::CommandRun run = VexiloTest::RunHostTool("frames " + ShellQuoted(path.string()) + " --md5");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::map<std::int64_t, std::string> got = FrameHashes(run.output);
        ASSERT_EQ(got.size(), 3u) << run.output;
        for (const auto& [frame, md5] : got)
            EXPECT_EQ(md5, expected.at(static_cast<std::size_t>(frame))) << "frame " << frame;
    }
}

}  // namespace
