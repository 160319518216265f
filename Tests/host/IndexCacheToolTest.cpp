/*
 * Runs the information command on one clip without a cache, then twice with the same cache folder,
 * and compares the reports. The first cached run must write one index file and the second must
 * read it, while the report itself stays identical to the uncached one once the cache lines are
 * taken out.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/Command.h"
#include "support/TestMedia.h"

namespace {

using VexiloTest::CommandRun;
using VexiloTest::RunHostTool;
using VexiloTest::ShellQuoted;

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t CountOf(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The report without its index-cache lines.
std::string WithoutCacheLines(const std::string& output)
{
    std::string kept;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        // The newline stays with its line, so the kept lines join up exactly as they were; a last
        // line without one runs to the end of the text.
        end = end == std::string::npos ? output.size() : end + 1;
        const std::string line = output.substr(start, end - start);
        // Searching backwards from position 0 can match only at the start of the line, so a line
        // that merely mentions the words is kept.
        if (line.rfind("index cache: ", 0) != 0)
            kept += line;
        start = end;
    }
    return kept;
}

TEST(IndexCacheTool, InfoWritesTheSidecarAndTheNextRunReadsIt)
{
    VEXILO_NEEDS_MEDIA();
    const std::string clip = VexiloTest::MediaPath("mpeg2/bmx_mpeg2_576i_index_segmented_body_and_footer.mxf");
    VexiloTest::TempDir dir;
    // The test does not create this folder; the tool has to. The space in its name makes the
    // quoting matter.
    const std::string cache = (dir / "media cache").string();
    const std::string arguments = "--cache " + ShellQuoted(cache) + " info " + ShellQuoted(clip);

    const CommandRun plain = RunHostTool("info " + ShellQuoted(clip));
    const CommandRun first = RunHostTool(arguments);
    const CommandRun second = RunHostTool(arguments);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(CountOf(first.output, "index cache: written: "), 1u) << first.output;
    EXPECT_EQ(CountOf(first.output, "index cache: read: "), 0u) << first.output;
    EXPECT_EQ(CountOf(second.output, "index cache: read: "), 1u) << second.output;
    EXPECT_EQ(CountOf(plain.output, "index cache"), 0u) << plain.output;
    EXPECT_EQ(WithoutCacheLines(second.output), plain.output);
    EXPECT_EQ(WithoutCacheLines(first.output), plain.output);

    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(cache)) {
        EXPECT_EQ(entry.path().extension(), ".mxfindex");
        ++files;
    }
    // Still one file after two runs: the second used the first one's file and added none.
    EXPECT_EQ(files, 1u);

    // A third run on the filled cache, so the JSON report too must list a read.
    const CommandRun json = RunHostTool("--cache " + ShellQuoted(cache) + " info --json " + ShellQuoted(clip));
    EXPECT_NE(json.output.find("\"index_cache\": [\"read: "), std::string::npos) << json.output;
}

}  // namespace
