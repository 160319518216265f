/*
 * Runs the host tool as a separate process with one string of arguments and judges it by its exit
 * code and by fragments of its captured output, which takes in the trace sent to standard error.
 * The tests keep apart a run that succeeds (0), one whose plug-in, open or information request
 * fails (1) and one whose arguments are refused with the usage text (2). Paths pass through
 * ShellQuoted because the arguments travel as a single command line. Most checks print the
 * captured output on failure, since nothing else of the run is kept.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/Command.h"
#include "support/TestMedia.h"

using VexiloTest::RunHostTool;
using VexiloTest::ShellQuoted;
using VexiloTest::CommandRun;

TEST(HostTool, InfoAndOpenLoadThePluginAndOpenTheFile)
{
    VEXILO_NEEDS_MEDIA();
    const std::string clip = VexiloTest::MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf").string();
    // Both commands must show the same four signs of a complete load and open, so a fault in the
    // shared path fails twice and one in a single command fails once.
    for (const char* command : {"info", "open"}) {
        const CommandRun run = RunHostTool(std::string(command) + " " + ShellQuoted(clip));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("loaded the plug-in"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("initialised (answer 400)"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("opened " + clip), std::string::npos) << run.output;
    }
    // The option is accepted after the clip here; the same option after an open is one of the
    // refused command lines in BadArgumentsShowUsage.
    const CommandRun timed = RunHostTool("info " + ShellQuoted(clip) + " --time");
    EXPECT_EQ(timed.exitCode, 0) << timed.output;
    EXPECT_NE(timed.output.find("open and file information took "), std::string::npos) << timed.output;
}

TEST(HostTool, MissingFileFails)
{
    // Needs no sample media, as the path must not exist. The code is only required to be non-zero,
    // so the message is what pins down the reason.
    const CommandRun run = RunHostTool("info /no/such/clip.mxf");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("/no/such/clip.mxf: no such file"), std::string::npos) << run.output;
}

TEST(HostTool, BadArgumentsShowUsage)
{
    // In turn: nothing at all, a command without a file, an unknown command, a trace without a
    // level, a trace level that is no number, a setting without an equals sign, an unknown option,
    // and a timing option on the command that does not take it.
    for (const char* arguments : {"", "info", "frobnicate x.mxf", "--trace Vexilo info x.mxf",
                                  "--trace Vexilo:x info x.mxf", "--set NoEquals info x.mxf", "--bogus info x",
                                  "open x.mxf --time"}) {
        const CommandRun run = RunHostTool(arguments);
        // Code 2 sets a refused command line apart from a clip that fails, so x.mxf need not
        // exist.
        EXPECT_EQ(run.exitCode, 2) << arguments << "\n" << run.output;
        EXPECT_NE(run.output.find("usage: vexilo-host"), std::string::npos) << arguments;
    }
}

TEST(HostTool, MissingPluginFails)
{
    VEXILO_NEEDS_MEDIA();
    // The clip is a real one, which leaves the plug-in path as the cause of the failure.
    const std::string clip = VexiloTest::MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf").string();
    const CommandRun run = RunHostTool("--plugin /no/such/vexilo.so info " + ShellQuoted(clip));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("cannot load the plug-in /no/such/vexilo.so"), std::string::npos) << run.output;
}

// The host names another dictionaries folder; without the files in it the
// plug-in cannot initialise, and its trace of why reaches standard error.
TEST(HostTool, TraceOfAFailedInitialisation)
{
    VEXILO_NEEDS_MEDIA();
    VexiloTest::TempDir empty;
    const std::string clip = VexiloTest::MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf").string();
    const std::string arguments =
        "--dictionaries " + ShellQuoted(empty.path().string()) + " --trace Vexilo:5 info " + ShellQuoted(clip);
    const CommandRun run = RunHostTool(arguments);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("did not initialise (answer 13)"), std::string::npos) << run.output;
    // A trace line carries its group and then its level in angle brackets; this message has level
    // 5, the level asked for above.
    EXPECT_NE(run.output.find("> <Vexilo> <5> Vexilo caught the following exception during InitWithSuites(): "),
              std::string::npos)
        << run.output;

    // Traced only when asked for.
    const CommandRun quiet = RunHostTool("--dictionaries " + ShellQuoted(empty.path().string()) + " info " + ShellQuoted(clip));
    // The same failing set-up without the trace option: the exception text must be gone from the
    // output.
    EXPECT_EQ(quiet.output.find("InitWithSuites"), std::string::npos) << quiet.output;
}

// The user's trace levels hold for the whole run, the file-information request
// included, and the levels the tool raises for what it reads itself stay quiet.
TEST(HostTool, TraceCoversTheFileInformationRequest)
{
    const std::string clip = ShellQuoted(VexiloTest::MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf").string());
    const CommandRun traced = RunHostTool("--trace Vexilo:6 info " + clip);
    EXPECT_EQ(traced.exitCode, 0) << traced.output;
    EXPECT_NE(traced.output.find("> <Vexilo> <6> OnOpenFile "), std::string::npos) << traced.output;
    EXPECT_NE(traced.output.find("> <Vexilo> <6> File information: start timecode 10:00:00:00"), std::string::npos)
        << traced.output;
    // A level admits messages up to and including its own number: with 6 asked for, lines of level
    // 6 appear and lines of level 7 do not.
    EXPECT_EQ(traced.output.find("> <Vexilo> <7> "), std::string::npos) << traced.output;

    const CommandRun shallow = RunHostTool("--trace Vexilo:5 info " + clip);
    EXPECT_EQ(shallow.exitCode, 0) << shallow.output;
    EXPECT_EQ(shallow.output.find("> <Vexilo> <6> "), std::string::npos) << shallow.output;
    // The facts the tool takes from the trace are still reported.
    EXPECT_NE(shallow.output.find("start timecode: 10:00:00:00"), std::string::npos) << shallow.output;
}

// A failed open or file-information request says what its answer means and
// what the plug-in traced about it, without being asked to trace.
TEST(HostTool, FailuresExplainTheirAnswer)
{
    VexiloTest::TempDir dir;
    const auto words = dir / "words.mxf";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the tool reads the file.
    std::ofstream(words) << "plain words, no KLV in sight\n";
    struct Case {
        std::string arguments;
        std::vector<std::string> expected;
    };
    // The expected texts are fragments: some stop inside the parenthesis or the label, so the
    // wording after them may change freely. The JSON case wants the answer in the JSON and the
    // plain sentence as well.
    const Case cases[] = {
        {"open " + ShellQuoted(words.string()),
         {"the open of " + words.string() + " failed (answer 31: it could not be opened as MXF"}},
        {"info " + ShellQuoted(words.string()),
         {"the open of " + words.string() + " failed (answer 31: it could not be opened as MXF"}},
        {"info " + ShellQuoted(VexiloTest::MediaPath("found/imf_j2k_rgb_640x360_track_file.mxf").string()),
         {"failed (answer 9: no essence descriptor accepts the video's coding)", "the plug-in traced:\n",
          "  unsupported/unrecognized codec string UID 06.0e.2b.34."}},
        {"--json info " + ShellQuoted(VexiloTest::MediaPath("found/imf_j2k_rgb_640x360_track_file.mxf").string()),
         {"{\"answer\": 9", "failed (answer 9: no essence descriptor accepts the video's coding)"}},
    };
    for (const Case& c : cases) {
        const CommandRun run = RunHostTool(c.arguments);
        // The exit code is 1 for answer 31 and answer 9 alike; only the text tells them apart.
        EXPECT_EQ(run.exitCode, 1) << c.arguments << "\n" << run.output;
        for (const std::string& text : c.expected)
            EXPECT_NE(run.output.find(text), std::string::npos) << c.arguments << "\n" << run.output;
    }
}
