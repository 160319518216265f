// vexilo-host audio: what it prints and writes for ranges and channels, and how
// it refuses files without audio and requests outside the clip.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "HostAudioSession.h"
#include "fixtures/FixtureLayout.h"
#include "fixtures/FixtureRecipe.h"
#include "support/Command.h"
#include "support/TestMedia.h"
#include "testhost/AudioSamples.h"
#include "testhost/Md5.h"

namespace {

using VexiloTest::MediaPath;
using VexiloTest::RunHostTool;
using VexiloTest::ShellQuoted;

std::string Media(const std::string& relative) { return ShellQuoted(MediaPath(relative).string()); }

// Looks for one file on behalf of the whole shared media set; the tests that use the mpeg2 clip
// rely on this answer as well.
bool HaveMedia() { return std::filesystem::exists(MediaPath("audio/pcm24_4ch_one_track.mxf")); }

// A file that cannot be opened gives an empty vector, which the callers' size checks then catch.
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Shifts byte i left by 8 * i, so 0x80 0xbb 0x00 0x00 gives 48000. The caller must keep AT + BYTES
// within the vector and BYTES at 4 or less.
std::uint32_t LE(const std::vector<std::uint8_t>& b, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= std::uint32_t(b[at + i]) << (8 * i);
    return v;
}

class AudioTool : public VexiloTest::AudioHostTest {};

TEST_F(AudioTool, RangesAndChannelsAsTheHostReceivedThem)
{
    if (!HaveMedia())
        GTEST_SKIP() << "no shared media";
    const std::string relative = "audio/pcm24_4ch_one_track.mxf";
    VexiloTest::TempDir dir;
    // The range leaves out its end and the channels include theirs, counted from 0: 1000-3000 is
    // 2000 frames, and 1-2 is matched below by frames[1] and frames[2].
    const VexiloTest::CommandRun run = RunHostTool("audio " + Media(relative) + " --channels 1-2 --range 1000-3000 --md5 --out " +
                                                ShellQuoted((dir / "a.wav").string()));
    ASSERT_EQ(run.exitCode, 0) << run.output;

    VexiloTest::HostAudioSession session(*mHost, MediaPath(relative).string());
    std::int32_t answer = -1;
    // Reads the same frames directly through the plug-in in one request, which gives a reference
    // that has not passed through the tool's own range and channel handling.
    const auto frames = session.Read(1000, 2000, 2000, answer);
    ASSERT_EQ(answer, 0);
    std::vector<std::uint8_t> reference;
    VexiloHost::AppendReferenceBytes({frames[1].data(), frames[2].data()}, 2000, VexiloHost::SampleWidth::k24Bits,
                                     reference);
    VexiloHost::Md5 md5;
    md5.Add(reference.data(), reference.size());
    EXPECT_NE(run.output.find("2 2000 " + md5.HexDigest() + "\n"), std::string::npos) << run.output;

    // The WAV: 24-bit PCM of the two channels, the samples' upper 24 bits.
    const std::vector<std::uint8_t> wav = FileBytes(dir / "a.wav");
    // A 44-byte header, then 2000 frames of 2 channels at 3 bytes each, 12044 bytes in all. The
    // assertion also keeps the fixed offsets read below inside the file.
    ASSERT_EQ(wav.size(), 44u + 2000 * 2 * 3);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(LE(wav, 22, 2), 2u);       // channels
    EXPECT_EQ(LE(wav, 24, 4), 48000u);   // rate
    EXPECT_EQ(LE(wav, 34, 2), 24u);      // bits
    EXPECT_EQ(LE(wav, 40, 4), 12000u);   // data bytes
    // The reference holds 4 bytes per sample and the WAV 3. Sample 5 lies at bytes 59 to 61 of the
    // file and must equal bytes 21 to 23 of the reference; byte 20, the lowest of its four, is
    // left out.
    for (std::size_t i = 0; i < 2000 * 2; ++i)
        ASSERT_EQ(LE(wav, 44 + 3 * i, 3), LE(reference, 4 * i + 1, 3)) << i;
}

TEST_F(AudioTool, SixteenBitWav)
{
    if (!HaveMedia())
        GTEST_SKIP() << "no shared media";
    VexiloTest::TempDir dir;
    const VexiloTest::CommandRun run =
        RunHostTool("audio " + Media("mpeg2/mpeg2_420_longgop_320x240.mxf") + " --out " + ShellQuoted((dir / "b.wav").string()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::uint8_t> wav = FileBytes(dir / "b.wav");
    // Without --range or --channels the whole clip is written: 48000 frames of its single channel
    // at 2 bytes each.
    ASSERT_EQ(wav.size(), 44u + 48000 * 2);
    EXPECT_EQ(LE(wav, 34, 2), 16u);
    VexiloHost::Md5 md5;
    // Starts behind the header so that the digest covers the samples alone.
    md5.Add(wav.data() + 44, wav.size() - 44);
    EXPECT_EQ(md5.HexDigest(), "2af97814d791e1d2e994fec1ee884b53");  // the reference's s16le
}

TEST(AudioWav, SixteenBitSamplesAreScaledBackClampedAndTruncated)
{
    // Runs of every length around the eight-sample steps of the writer's loop.
    const float edges[] = {0.0f, 1.0f, -1.0f, 2.5f, -3.0f, 0.5f, -0.5f, 1.0f / 32768, -1.0f / 32768,
                           0.99996948f, 32767.6f / 32768, -32768.7f / 32768, 1e30f, -1e30f, 0.25f,
                           -0.000001f, 0.000001f, std::numeric_limits<float>::quiet_NaN()};
    // Each entry is the edge value times 32768, clamped to the 16-bit range and cut towards zero.
    // 1.0 would be 32768 and becomes 32767; -0.000001 is about -0.03 and becomes 0. NaN compares
    // with nothing, so its result has to be fixed here: -32768.
    const std::int16_t expected[] = {0, 32767, -32768, 32767, -32768, 16384, -16384, 1, -1,
                                     32767, 32767, -32768, 32767, -32768, 8192, 0, 0, -32768};
    constexpr std::size_t kCount = sizeof edges / sizeof edges[0];
    VexiloTest::TempDir dir;
    for (std::size_t frames = 1; frames <= 3 * kCount; ++frames) {
        std::vector<float> samples(frames);
        // 5 shares no factor with the 18 edge values, so the index visits all of them (0, 5, 10,
        // 15, 2 and so on) before it repeats. Edge 0 falls on frames 0, 18 and 36, which are
        // places 0, 2 and 4 within a step of eight.
        for (std::size_t i = 0; i < frames; ++i)
            samples[i] = edges[(i * 5) % kCount];
        const std::filesystem::path path = dir / "c.wav";
        {
            // The inner block destroys the writer before the file is read back and before the next
            // length reuses the same path.
            VexiloHost::WavWriter wav(path.string(), 1, 48000, VexiloHost::SampleWidth::k16Bits, frames);
            ASSERT_TRUE(wav.Write({samples.data()}, static_cast<std::uint32_t>(frames)));
            ASSERT_TRUE(wav.Finish());
        }
        const std::vector<std::uint8_t> bytes = FileBytes(path);
        ASSERT_EQ(bytes.size(), 44 + 2 * frames);
        for (std::size_t i = 0; i < frames; ++i)
            ASSERT_EQ(static_cast<std::int16_t>(LE(bytes, 44 + 2 * i, 2)), expected[(i * 5) % kCount])
                << "frame " << i << " of " << frames;
    }
}

TEST_F(AudioTool, RefusesWhatTheClipDoesNotHold)
{
    if (!HaveMedia())
        GTEST_SKIP() << "no shared media";
    struct Case {
        std::string arguments;
        int exitCode;
        const char* says;
    };
    const std::string mono = Media("mpeg2/mpeg2_420_longgop_320x240.mxf");
    // Exit code 1 answers a request that parses but does not fit the clip, 2 a command line that
    // cannot be accepted. 47000-48001 is one frame too long, since 48000 is the largest end;
    // 100-100 parses but holds no frames and counts as outside.
    const Case cases[] = {
        {"audio " + mono + " --md5 --range 47000-48001", 1, "lies outside the clip's 48000 sample frames"},
        {"audio " + mono + " --md5 --range 100-100", 1, "lies outside"},
        {"audio " + mono + " --md5 --channels 0-1", 1, "lie outside the clip's 1 channels"},
        {"audio " + mono + " --range 5-x", 2, "--range wants A-B"},
        {"audio " + mono + " --channels 3-1", 2, "A <= B"},
        {"audio " + mono + " --out", 2, "--out needs a value"},
        {"info " + mono + " --md5", 2, "unknown option --md5"},
    };
    for (const Case& c : cases) {
        const VexiloTest::CommandRun run = RunHostTool(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << "\n" << run.output;
    }
}

TEST_F(AudioTool, AFileWithoutAudio)
{
    VexiloTest::TempDir dir;
    VexiloFixtures::FixtureSpec spec;  // MPEG-2 long GOP, no sound
    VexiloFixtures::WriteFixture(dir / "video.mxf", spec);
    const VexiloTest::CommandRun run = RunHostTool("audio " + ShellQuoted((dir / "video.mxf").string()) + " --md5");
    // The answer is 1 and not 2 because the command line is in order and it is the file that has
    // nothing to give.
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("holds no audio the plug-in reports"), std::string::npos) << run.output;
}

}  // namespace
