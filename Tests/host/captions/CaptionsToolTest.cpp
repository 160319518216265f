// The captions command of vexilo-host on fixture files: the JSON lines of a
// known caption, the plain lines, and a file without captions.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "CaptionFixtureFiles.h"
#include "fixtures/FixtureLayout.h"
#include "support/Command.h"
#include "support/TestMedia.h"

namespace {

using VexiloTest::RunHostTool;
using VexiloTest::ShellQuoted;

// The tool's standard output alone.
VexiloTest::CommandRun StandardOutputOfTool(const std::string& arguments)
{
    // The shell drops standard error, so the output checked is only what a reader of the JSON
    // would get; the exit code is still the tool's own.
    return VexiloTest::RunCommand(ShellQuoted(std::string(VEXILO_BIN_DIR) + "/vexilo-host") + " " + arguments +
                                  " 2>/dev/null");
}

std::vector<std::string> Lines(const std::string& text)
{
    // Splitting with getline means the newline that ends the last line adds no empty entry, and an
    // empty text gives an empty list, so the size is the number of lines printed.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    // Two hex digits and the terminating null; the "%02x" keeps a leading zero, so byte 0x0a
    // becomes "0a" and each byte takes two characters.
    char digits[3];
    for (const std::uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        text += digits;
    }
    return text;
}

class CaptionsTool : public ::testing::Test {
protected:
    // Writes the file into the fixture's own temporary folder and returns its path as text, which
    // the tests quote before it goes on a command line.
    std::string Write(const VexiloFixtures::FixtureSpec& spec, const std::string& name)
    {
        const auto path = mDir / name;
        VexiloFixtures::WriteFixture(path, spec);
        return path.string();
    }
    VexiloTest::TempDir mDir;
};

TEST_F(CaptionsTool, AKnownCaptionDecodesToItsText)
{
    // The caption starts at edit unit 6; the edit units before carry padding.
    const std::uint32_t units = CaptionTest::HelloWorldUnits() + 10;
    const std::string file = Write(
        CaptionTest::CaptionedFile(units, [](std::uint32_t u) { return CaptionTest::HelloWorldPackets(u, 6); }),
        "hello.mxf");
    const auto run = StandardOutputOfTool("captions --json " + ShellQuoted(file));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> lines = Lines(run.output);
    // One line for each edit unit, those with padding included, so the line's index can serve as
    // the expected frame number below.
    ASSERT_EQ(lines.size(), units) << run.output;
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const nlohmann::json line = nlohmann::json::parse(lines[i]);
        // Exactly the three keys read below; a further key in the output would fail here.
        ASSERT_EQ(line.size(), 3u) << lines[i];
        EXPECT_EQ(line.at("frame").get<std::int64_t>(), static_cast<std::int64_t>(i));
        EXPECT_EQ(line.at("bytes").get<std::string>(),
                  Hex(CaptionTest::Payload(CaptionTest::HelloWorldPackets(static_cast<std::uint32_t>(i), 6).front())));
        // The key has to be there on each line, even where its text is empty, because at() throws
        // for a missing one. The pieces are joined and compared once after the loop, so the test
        // does not fix which line carries which piece.
        text += line.at("cc608").get<std::string>();
    }
    EXPECT_EQ(text, CaptionTest::kHelloWorldText);
}

TEST_F(CaptionsTool, PlainLinesGiveTheRateFrameBytesAndText)
{
    const std::string file = Write(
        CaptionTest::CaptionedFile(CaptionTest::HelloWorldUnits(),
                                   [](std::uint32_t u) { return CaptionTest::HelloWorldPackets(u); }),
        "plain.mxf");
    const auto run = RunHostTool("captions " + ShellQuoted(file));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> lines = Lines(run.output);
    // The heading with the rate and the frame count comes before the lines of the frames, hence
    // one more than the edit units.
    ASSERT_EQ(lines.size(), CaptionTest::HelloWorldUnits() + 1) << run.output;
    EXPECT_EQ(lines[0], "# edit rate 25/1, " + std::to_string(CaptionTest::HelloWorldUnits()) + " frames");
    // One space parts the frame number from the bytes and two part the bytes from the text. The
    // next line relies on this: without text it must hold no double space.
    EXPECT_EQ(lines[1], "0 " + Hex(CaptionTest::Payload(CaptionTest::HelloWorldPackets(0).front())) + "  {RCL}");
    EXPECT_EQ(lines[2].find("1 "), 0u);
    EXPECT_EQ(lines[2].find("  "), std::string::npos);  // the repeated code gives no text
}

TEST_F(CaptionsTool, AFileWithoutCaptionsGivesNoLine)
{
    auto spec = CaptionTest::CaptionedFile(5, nullptr);
    // Takes the track itself away, which differs from a track whose edit units hold no packets.
    spec.ancTrack = false;
    const std::string file = Write(spec, "none.mxf");
    const auto quiet = StandardOutputOfTool("captions --json " + ShellQuoted(file));
    // Having no captions is a normal result with exit code 0, whereas the path that does not
    // exist, at the end of this test, must give another code.
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.output, "");
    const auto noted = RunHostTool("captions " + ShellQuoted(file));
    EXPECT_NE(noted.output.find("holds no closed captions"), std::string::npos) << noted.output;
    EXPECT_NE(RunHostTool("captions /no/such/file.mxf").exitCode, 0);
}

}  // namespace
