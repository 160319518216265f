#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FakeFrames.h"
#include "Lumvex/VideoFrame.h"
#include "Zendrel/FillWithColor.h"
#include "commands/FramesCommand.h"
#include "hostsdk/PixelFormats.h"
#include "support/Command.h"
#include "support/TestMedia.h"
#include "testhost/FrameUnpacking.h"
#include "testhost/HostMedia.h"

using VexiloHost::ColourOptions;
using VexiloHost::FramesOptions;
using VexiloTest::RunHostTool;
using VexiloTest::ShellQuoted;
using VexiloTest::CommandRun;

namespace {

// A failed parse is recorded but does not stop the caller, which then goes on with whatever
// options were filled in.
FramesOptions Parse(const std::vector<std::string>& arguments)
{
    FramesOptions options;
    std::string error;
    EXPECT_TRUE(VexiloHost::ParseFramesArguments(arguments, options, error)) << error;
    return options;
}

// Takes the same two steps as the tool, parsing and then choosing, so tests can work out which
// frames a command line will ask for.
std::vector<std::int64_t> Frames(const std::vector<std::string>& arguments, std::int64_t duration)
{
    std::vector<std::int64_t> frames;
    std::string error;
    EXPECT_TRUE(VexiloHost::ChooseFrames(Parse(arguments), duration, frames, error)) << error;
    return frames;
}

}  // namespace

TEST(FramesOptions, FramesAreChosenAsAsked)
{
    EXPECT_EQ(Frames({}, 4), (std::vector<std::int64_t>{0, 1, 2, 3}));
    // Both ends of a range are included, so "7-7" is one frame. Reversal applies to the range
    // chosen, not to the whole clip.
    EXPECT_EQ(Frames({"--range", "3-5"}, 10), (std::vector<std::int64_t>{3, 4, 5}));
    EXPECT_EQ(Frames({"--range", "7-7"}, 10), (std::vector<std::int64_t>{7}));
    EXPECT_EQ(Frames({"--reverse"}, 3), (std::vector<std::int64_t>{2, 1, 0}));
    EXPECT_EQ(Frames({"--range", "3-5", "--reverse"}, 10), (std::vector<std::int64_t>{5, 4, 3}));

    // Uniform with replacement, the same for one seed (1 unless given).
    const std::vector<std::int64_t> drawn = Frames({"--random", "2000"}, 10);
    ASSERT_EQ(drawn.size(), 2000u);
    std::map<std::int64_t, int> counts;
    for (std::int64_t frame : drawn)
        ++counts[frame];
    EXPECT_EQ(counts.size(), 10u);
    EXPECT_EQ(counts.begin()->first, 0);
    EXPECT_EQ(counts.rbegin()->first, 9);
    // 2000 draws from 10 frames average 200 each, so a floor of 120 leaves wide room for chance.
    // The draws are fixed by the seed, so the result does not vary between runs.
    for (const auto& [frame, count] : counts)
        EXPECT_GT(count, 120) << frame;
    EXPECT_EQ(drawn, Frames({"--random", "2000", "--seed", "1"}, 10));
    EXPECT_NE(drawn, Frames({"--random", "2000", "--seed", "2"}, 10));

    // The tool's own check against the duration.
    std::vector<std::int64_t> frames;
    std::string error;
    // The parser accepts this range because it does not know the duration; only the choice against
    // 10 frames, 0 to 9, can refuse it.
    EXPECT_FALSE(VexiloHost::ChooseFrames(Parse({"--range", "5-10"}), 10, frames, error));
    EXPECT_EQ(error, "frame 10 is outside the clip (frames 0 to 9)");
    // A clip without frames is refused instead of giving an empty list.
    EXPECT_FALSE(VexiloHost::ChooseFrames(Parse({}), 0, frames, error));
}

TEST(FramesOptions, UsageErrors)
{
    // Some of these are wrong only in combination: a seed needs --random, --random excludes
    // --reverse and --range, and a matrix or colour range is refused alone or with a plain --md5,
    // which hashes the unconverted samples. The thread count is tried just outside its limits, at
    // 0 and 65.
    const std::vector<std::vector<std::string>> wrong = {
        {"--range", "5-2"},  {"--range", "-1-3"},   {"--range", "3"},        {"--range"},
        {"--random", "0"},   {"--seed", "3"},       {"--random", "2", "--reverse"},
        {"--random", "2", "--range", "1-2"},       {"--threads", "0"},      {"--threads", "65"},
        {"--format", "yv1"}, {"--matrix", "bt999"}, {"--matrix", "bt709"},   {"--color-range", "pc", "--md5"},
        {"--bogus"},         {"extra"},
    };
    for (const std::vector<std::string>& arguments : wrong) {
        FramesOptions options;
        std::string error;
        EXPECT_FALSE(VexiloHost::ParseFramesArguments(arguments, options, error)) << arguments[0];
        EXPECT_FALSE(error.empty());
    }
    const FramesOptions options = Parse({"--md5", "bgra", "--matrix", "bt2020", "--color-range", "pc", "--threads",
                                         "16", "--format", "@MIX", "--out", "/tmp/x"});
    EXPECT_TRUE(options.md5 && options.md5Bgra);
    EXPECT_EQ(options.colour.matrix, ColourOptions::Matrix::BT2020);
    EXPECT_EQ(options.colour.range, ColourOptions::Range::PC);
    EXPECT_EQ(options.threads, 16);
    std::uint32_t code = 0;
    ASSERT_TRUE(VexiloHost::FrameFormatCode("@MIX", code));
    // The first character is in the lowest byte: '@' is 0x40, then 'M' 0x4D, 'I' 0x49 and 'X'
    // 0x58.
    EXPECT_EQ(code, 0x58494D40u);
    ASSERT_TRUE(VexiloHost::FrameFormatCode("v211", code));
    EXPECT_EQ(code, hostsdk::PixelFormat("v211"));
}

namespace {

// vexilo-host driving the stand-in plug-in, which serves frame n of a clip
// file "FORMAT WIDTH HEIGHT FRAMES [FAILING]" filled with FakeFrameColour(n).
class FramesCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        media = VexiloHost::LoadHostMedia(error);
        ASSERT_TRUE(media) << error;
    }

    // The counter gives each clip of a test its own file name, so a later clip does not overwrite
    // an earlier one.
    std::string Clip(const std::string& description)
    {
        const std::string path = (dir / ("clip" + std::to_string(++mClips) + ".fake")).string();
        std::ofstream(path) << description << "\n";
        return path;
    }
    // The arguments are pasted in unquoted so that one string can carry several options; a path
    // inside them has to be quoted by the caller.
    CommandRun Run(const std::string& clip, const std::string& arguments)
    {
        const std::string plugin = (VexiloTest::BinDir() / "fake_frames_plugin.so").string();
        return RunHostTool("--plugin " + ShellQuoted(plugin) + " frames " + ShellQuoted(clip) + " " + arguments);
    }
    // The picture the stand-in serves for a frame, as the host unpacks it.
    VexiloHost::PlanarPicture Expected(const char* format, int width, int height, std::int64_t frame)
    {
        const std::uint32_t value = hostsdk::FindPixelFormat(format)->value;
        const LMX::VideoFramePtr picture = LMX::CreateVideoFrame(value, width, height, {});
        const std::uint32_t colour = FakeFrameColour(frame);
        ZDR_FillWithColor(picture->Pixels(), picture->RowBytes(), width, height, value, &colour, ZDR_kColorARGB32);
        VexiloHost::PlanarPicture planar;
        std::string error;
        EXPECT_TRUE(VexiloHost::UnpackFrame(*picture, planar, error)) << error;
        return planar;
    }
    // Builds the whole text the tool should print: a header with the planar layout, then a line
    // with number and digest for each frame, in the order given. Callers have to pass the frames
    // in ascending order.
    std::string ExpectedListing(const char* format, int width, int height, const std::vector<std::int64_t>& frames)
    {
        std::string listing = "# pix_fmt " + VexiloHost::PlanarLayoutOf(hostsdk::FindPixelFormat(format)->value) + "\n";
        for (std::int64_t frame : frames)
            listing += std::to_string(frame) + " " + media->digestPicture(Expected(format, width, height, frame)) + "\n";
        return listing;
    }

    VexiloTest::TempDir dir;
    const VexiloHost::HostMedia* media = nullptr;
    int mClips = 0;
};

}  // namespace

// Whatever order and however many threads ask, the lines come in ascending
// frame order, so runs diff directly.
TEST_F(FramesCommand, ListingsComeInFrameOrderWhateverTheRequestOrder)
{
    for (const char* format : {"yv17", "v211", "bgra"}) {
        const std::string clip = Clip(std::string(format) + " 48 32 20");
        std::vector<std::int64_t> all(20);
        for (std::int64_t i = 0; i < 20; ++i)
            all[i] = i;
        const std::string listing = ExpectedListing(format, 48, 32, all);
        // The listing was built once in ascending order, so all four runs have to print exactly
        // the same text, whichever frame is requested or finished first.
        for (const char* order : {"--md5", "--md5 --reverse", "--md5 --threads 8", "--threads 3 --reverse --md5"}) {
            const CommandRun run = Run(clip, order);
            EXPECT_EQ(run.exitCode, 0) << format << " " << order << "\n" << run.output;
            EXPECT_EQ(run.output, listing) << format << " " << order;
        }
    }
    const std::string clip = Clip("yuy2 40 30 50");
    // 64 draws from 50 frames must repeat some. Sorting keeps the repeats, so a frame drawn twice
    // has to be listed twice.
    std::vector<std::int64_t> drawn = Frames({"--random", "64", "--seed", "7"}, 50);
    std::sort(drawn.begin(), drawn.end());
    const CommandRun random = Run(clip, "--random 64 --seed 7 --threads 16 --md5");
    EXPECT_EQ(random.exitCode, 0) << random.output;
    EXPECT_EQ(random.output, ExpectedListing("yuy2", 40, 30, drawn));
}

// Without --md5 there is no header line, only number, format and size.
TEST_F(FramesCommand, WithoutDigestsEachLineNamesTheFormatAnswered)
{
    const CommandRun run = Run(Clip("uyv7 40 30 5"), "--range 1-2");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "1 uyv7 40x30\n2 uyv7 40x30\n");
}

TEST_F(FramesCommand, BgraDigestsUseTheMatrixAndRangeGiven)
{
    const std::string clip = Clip("v211 48 32 3");
    // The empty arguments are paired with default ColourOptions, which ties the tool's defaults to
    // those of the library.
    for (const auto& [arguments, colour] :
         {std::pair{std::string(""), ColourOptions{}},
          std::pair{std::string("--matrix bt709 --color-range pc"),
                    ColourOptions{ColourOptions::Matrix::BT709, ColourOptions::Range::PC}}}) {
        std::string expected = "# pix_fmt bgra\n";
        for (std::int64_t frame = 0; frame < 3; ++frame) {
            std::vector<std::uint8_t> bgra;
            std::string error;
            ASSERT_TRUE(media->convertToBGRA(Expected("v211", 48, 32, frame), colour, bgra, error)) << error;
            expected += std::to_string(frame) + " " + media->digestBytes(bgra.data(), bgra.size()) + "\n";
        }
        const CommandRun run = Run(clip, "--md5 bgra " + arguments);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output, expected) << arguments;
    }
}

TEST_F(FramesCommand, StreamCodesGiveTheirBytes)
{
    const std::string clip = Clip("yv17 32 16 12");
    const std::string out = (dir / "out").string();
    // The range runs from one digit to two, so the lines have to be ordered by number; as text,
    // "10" would come before "9".
    const CommandRun run = Run(clip, "--format @MIX --range 9-11 --md5 --out " + ShellQuoted(out));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::string expected = "# stream @MIX\n";
    for (int frame = 9; frame <= 11; ++frame) {
        const std::string bytes = "frame " + std::to_string(frame);
        expected += std::to_string(frame) + " " +
                    media->digestBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) + "\n";
        char name[16];
        // Six digits with leading zeros, so frame 9 is 000009.bin. The test does not create the
        // folder; the tool has to.
        std::snprintf(name, sizeof name, "%06d.bin", frame);
        std::ifstream file(out + "/" + name);
        std::stringstream content;
        content << file.rdbuf();
        EXPECT_EQ(content.str(), bytes);
    }
    EXPECT_EQ(run.output, expected);
}

TEST_F(FramesCommand, OutWritesOnePngAFrame)
{
    const std::string out = (dir / "pictures").string();
    const CommandRun run = Run(Clip("bgra 32 16 4"), "--range 2-3 --out " + ShellQuoted(out));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Writing pictures without asking for digests prints nothing.
    EXPECT_EQ(run.output, "");
    for (const char* name : {"000002.png", "000003.png"}) {
        std::ifstream file(out + "/" + name, std::ios::binary);
        // Cleared first, so a file that cannot be read fails the comparison. Byte 0 of a PNG is
        // not a letter; the name is in bytes 1 to 3.
        char signature[8] = {};
        file.read(signature, 8);
        EXPECT_EQ(std::string(signature + 1, 3), "PNG") << name;
    }
    EXPECT_FALSE(std::filesystem::exists(out + "/000001.png"));
}

TEST_F(FramesCommand, FailuresAreNamedAndTheOtherFramesListed)
{
    // The last number makes frame 3 fail; the other five are still served.
    const std::string clip = Clip("yv17 32 16 6 3");
    const CommandRun failed = Run(clip, "--md5 --threads 2");
    EXPECT_EQ(failed.exitCode, 1) << failed.output;
    EXPECT_NE(failed.output.find("frame 3 of " + clip + " failed (answer 5: "), std::string::npos) << failed.output;
    // The newline in front ties the match to a whole line. Frame 4 comes after the failing one, so
    // this shows that the run went on.
    EXPECT_NE(failed.output.find("\n4 " + media->digestPicture(Expected("yv17", 32, 16, 4)) + "\n"), std::string::npos)
        << failed.output;

    const CommandRun outside = Run(clip, "--range 4-6");
    EXPECT_EQ(outside.exitCode, 1) << outside.output;
    EXPECT_NE(outside.output.find("frame 6 is outside the clip (frames 0 to 5)"), std::string::npos) << outside.output;

    // Exit code 2 is for a command line that is wrong in itself, like this backwards range. The
    // range 4-6 above is well formed and fails only against the clip's six frames, so it gives 1.
    const CommandRun usage = Run(clip, "--range 6-4");
    EXPECT_EQ(usage.exitCode, 2) << usage.output;
    EXPECT_NE(usage.output.find("usage: vexilo-host"), std::string::npos) << usage.output;
}

// The real plug-in on a coding no descriptor accepts (GStreamer's profile-only
// MPEG-2 label, which no table lists): the answer of the file information is
// explained and no frame is asked for.
TEST(FramesCommandOnThePlugin, AFileWhoseCodingIsNotAcceptedFails)
{
    const std::filesystem::path clip = VexiloTest::MediaPath("mpeg2/gst_mpeg2_bwf16.mxf");
    if (!std::filesystem::exists(clip))
        GTEST_SKIP() << "no test media at " << VexiloTest::MediaDir() << " (VEXILO_MEDIA names another folder)";
    const CommandRun run = RunHostTool("frames " + ShellQuoted(clip.string()) + " --md5");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("(answer 9: no essence descriptor accepts the video's coding)"), std::string::npos)
        << run.output;
    // Without even the header line, the run ended before any listing began.
    EXPECT_EQ(run.output.find("# pix_fmt"), std::string::npos) << run.output;
}
