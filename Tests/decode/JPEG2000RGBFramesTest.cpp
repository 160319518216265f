// RGB and CIE XYZ JPEG 2000 through the test host tool: a file of real 16-bit
// RGB codestreams under an RGBA descriptor, whose frames the host hashes in
// libav's planar gbrp16le layout, against ffmpeg's own decode of the
// codestreams in that layout. The decompressor delivers the components as
// coded, so an XYZ layout over the same codestreams gives the same frames.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/CodingFixtures.h"
#include "fixtures/FixtureLayout.h"
#include "support/Command.h"
#include "support/TestMedia.h"

namespace {

using VexiloTest::ShellQuoted;

constexpr std::uint32_t kFrames = 4;

bool IsMD5(const std::string& text)
{
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The MD5s of the tool's "FRAME MD5" lines or of ffmpeg's framemd5 lines, in
// order; PIXEL_FORMAT gets the tool's "# pix_fmt NAME".
std::vector<std::string> Hashes(const std::string& output, std::string& pixelFormat)
{
    static const std::string kFormat = "# pix_fmt ";
    std::vector<std::string> hashes;
    std::istringstream in(output);
    for (std::string text; std::getline(in, text);) {
        if (text.rfind(kFormat, 0) == 0) {
            pixelFormat = text.substr(kFormat.size());
            continue;
        }
        const std::size_t space = text.rfind(' ');
        if (text.empty() || text[0] == '#' || space == std::string::npos)
            continue;
        const std::string md5 = text.substr(space + 1);
        if (IsMD5(md5))
            hashes.push_back(md5);
    }
    return hashes;
}

TEST(JPEG2000RGBFrames, DeliveredAsCodedInThePlanarLayoutOfTheirDepth)
{
    if (!VexiloTest::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    VexiloTest::TempDir dir;
    const VexiloTest::CommandRun encode = VexiloTest::RunCommand(
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -frames:v " + std::to_string(kFrames) +
        " -pix_fmt rgb48le -c:v jpeg2000 -format j2k -f image2 " + ShellQuoted((dir / "f%d.j2k").string()) + " 2>&1");
    ASSERT_EQ(encode.exitCode, 0) << encode.output;
    std::vector<std::vector<std::uint8_t>> codestreams;
    for (std::uint32_t f = 1; f <= kFrames; ++f) {
        std::ifstream in(dir / ("f" + std::to_string(f) + ".j2k"), std::ios::binary);
        codestreams.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(codestreams.back().empty());
    }
    const VexiloTest::CommandRun decode = VexiloTest::RunCommand(
        "ffmpeg -nostdin -v error -i " + ShellQuoted((dir / "f%d.j2k").string()) +
        " -pix_fmt gbrp16le -f framemd5 - 2>&1");
    ASSERT_EQ(decode.exitCode, 0) << decode.output;
    std::string ignored;
    const std::vector<std::string> reference = Hashes(decode.output, ignored);
    ASSERT_EQ(reference.size(), kFrames);

    for (const auto& [name, layout] : std::map<std::string, std::vector<std::pair<std::uint8_t, std::uint8_t>>>{
             {"rgb.mxf", {{'R', 16}, {'G', 16}, {'B', 16}}}, {"xyz.mxf", {{'X', 16}, {'Y', 16}, {'Z', 16}}}}) {
        SCOPED_TRACE(name);
        VexiloFixtures::FixtureSpec spec = VexiloFixtures::JPEG2000(kFrames);
        spec.storedWidth = 64;
        spec.storedHeight = 48;
        spec.pictureFrameMaker = [&codestreams](std::uint32_t unit) { return codestreams[unit]; };
        VexiloFixtures::MakeRGBA(spec, layout);
        VexiloFixtures::AddJ2KSubDescriptor(spec, 0, {15, 15, 15});
        const std::string file = (dir / name).string();
        VexiloFixtures::WriteFixture(file, spec);
        const VexiloTest::CommandRun frames = VexiloTest::RunHostTool("frames " + ShellQuoted(file) + " --md5");
        ASSERT_EQ(frames.exitCode, 0) << frames.output;
        std::string pixelFormat;
        EXPECT_EQ(Hashes(frames.output, pixelFormat), reference);
        EXPECT_EQ(pixelFormat, "gbrp16le");
    }
}

}  // namespace
