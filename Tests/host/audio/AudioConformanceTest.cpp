// The audio of the shared media through the real plug-in, against the reference
// MD5s of other tools: one pass through the host tool per reference stream, and
// in process runs of random sizes at random places, past the end and beyond it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "HostAudioSession.h"
#include "support/Command.h"
#include "support/TestMedia.h"
#include "testhost/AudioSamples.h"
#include "testhost/Md5.h"

namespace {

using VexiloTest::MediaPath;

nlohmann::json AudioReferences(const std::string& relative)
{
    std::ifstream in(MediaPath(relative + ".json"));
    const nlohmann::json reference = nlohmann::json::parse(in, nullptr, false);
    return reference.is_object() && reference.contains("audio_md5") ? reference["audio_md5"] : nlohmann::json::array();
}

std::vector<std::string> FilesWithAudioReferences()
{
    std::vector<std::string> files;
    for (const std::string& file : VexiloTest::AllMediaFiles())
        if (!AudioReferences(file).empty())
            files.push_back(file);
    return files;
}

// Files with reference audio that the plug-in reports no audio for, and why.
const std::map<std::string, std::string> kWithoutAudio = {
    // Frame-wrapped A-law: the description takes A-law only in the custom-wrapped
    // container of proxy clips, and reads it as A-law only for them.
    {"audio/gst_alaw_only.mxf", "8-bit sound outside the proxies' A-law container"},
    {"found/bwf_clipwrap_open_header_no_index.mxf", "its one sound clip is empty"},
};

class AudioConformance : public VexiloTest::AudioHostTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(AudioConformance, SamplesEqualTheReferences)
{
    const std::string relative = GetParam();
    const nlohmann::json references = AudioReferences(relative);
    const std::string path = MediaPath(relative).string();
    VexiloTest::HostAudioSession session(*mHost, path);
    ASSERT_TRUE(session.Opened());
    const VexiloHost::FileInfoReport& info = session.Info();
    if (info.answer == 9)
        GTEST_SKIP() << "no essence descriptor is built for this video coding yet";

    const auto without = kWithoutAudio.find(relative);
    if (without != kWithoutAudio.end()) {
        EXPECT_FALSE(info.hasAudio) << without->second;
        const VexiloTest::CommandRun run = VexiloTest::RunHostTool("audio " + VexiloTest::ShellQuoted(path) + " --md5");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.output.find("holds no audio"), std::string::npos) << run.output;
        return;
    }
    ASSERT_TRUE(info.hasAudio);

    // One pass through the tool, one reference stream at a time: the host sees
    // channels, the stream's being the next ones in stream order.
    std::uint32_t channel = 0;
    for (const nlohmann::json& stream : references) {
        const std::uint32_t channels = stream["channels"].get<std::uint32_t>();
        const std::string range = std::to_string(channel) + "-" + std::to_string(channel + channels - 1);
        SCOPED_TRACE(relative + " channels " + range);
        const VexiloTest::CommandRun run =
            VexiloTest::RunHostTool("audio " + VexiloTest::ShellQuoted(path) + " --md5 --channels " + range);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string expected = std::to_string(channels) + " " +
                                     std::to_string(stream["samples"].get<std::int64_t>()) + " " +
                                     stream["md5"].get<std::string>();
        EXPECT_NE(run.output.find(expected + "\n"), std::string::npos) << run.output << "expected: " << expected;
        EXPECT_EQ(info.audioSamples, stream["samples"].get<std::int64_t>());
        channel += channels;
    }
    EXPECT_EQ(channel, info.audioChannels);

    // In process: runs of random sizes at random places give what one pass gave.
    const std::int64_t total = info.audioSamples;
    std::int32_t answer = -1;
    const std::vector<std::vector<float>> all = session.Read(0, static_cast<std::uint32_t>(total), 32768, answer);
    ASSERT_EQ(answer, 0);
    {
        // The one pass is the reference's too (the first stream).
        const std::uint32_t channels = references[0]["channels"].get<std::uint32_t>();
        std::vector<const float*> pointers;
        for (std::uint32_t c = 0; c < channels; ++c)
            pointers.push_back(all[c].data());
        std::vector<std::uint8_t> bytes;
        VexiloHost::AppendReferenceBytes(pointers, static_cast<std::uint32_t>(total),
                                         VexiloHost::SampleWidthOfType(info.audioSampleType), bytes);
        VexiloHost::Md5 md5;
        md5.Add(bytes.data(), bytes.size());
        EXPECT_EQ(md5.HexDigest(), references[0]["md5"].get<std::string>());
    }
    std::mt19937 random(7);
    for (int r = 0; r < 40; ++r) {
        const std::int64_t from = std::uniform_int_distribution<std::int64_t>(0, total - 1)(random);
        const std::uint32_t count = static_cast<std::uint32_t>(
            std::uniform_int_distribution<std::int64_t>(1, std::min<std::int64_t>(total - from, 70000))(random));
        const std::uint32_t run = std::uniform_int_distribution<std::uint32_t>(1, 50000)(random);
        const std::vector<std::vector<float>> got = session.Read(from, count, run, answer);
        ASSERT_EQ(answer, 0) << count << " frames from " << from;
        for (std::size_t c = 0; c < got.size(); ++c)
            ASSERT_TRUE(std::equal(got[c].begin(), got[c].end(), all[c].begin() + from))
                << "channel " << c << ": " << count << " frames from " << from << " in runs of " << run;
    }

    // Past the end: the frames there are, then silence for the rest of the count;
    // beyond the end: nothing.
    const std::uint32_t tail = static_cast<std::uint32_t>(std::min<std::int64_t>(total, 100));
    const std::vector<std::vector<float>> end = session.Read(total - tail, tail + 300, 1000, answer);
    ASSERT_EQ(answer, 0);
    for (std::size_t c = 0; c < end.size(); ++c) {
        ASSERT_EQ(end[c].size(), tail + 300u);
        EXPECT_TRUE(std::equal(end[c].begin(), end[c].begin() + tail, all[c].end() - tail));
        EXPECT_EQ(std::vector<float>(end[c].begin() + tail, end[c].end()), std::vector<float>(300, 0.0f));
    }
    session.Read(total + 1, 10, 10, answer);
    EXPECT_EQ(answer, 1);
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(AudioConformance);
INSTANTIATE_TEST_SUITE_P(Media, AudioConformance, ::testing::ValuesIn(FilesWithAudioReferences()),
                         [](const auto& info) { return VexiloTest::MediaTestName(info.param); });

}  // namespace
