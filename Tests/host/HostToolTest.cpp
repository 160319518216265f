#include <gtest/gtest.h>

#include <string>

#include "support/Command.h"
#include "support/TestMedia.h"

using VexiloTest::RunHostTool;
using VexiloTest::ShellQuoted;
using VexiloTest::CommandRun;

TEST(HostTool, InfoAndOpenLoadThePluginAndOpenTheFile)
{
    VEXILO_NEEDS_MEDIA();
    const std::string clip = VexiloTest::MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf").string();
    for (const char* command : {"info", "open"}) {
        const CommandRun run = RunHostTool(std::string(command) + " " + ShellQuoted(clip));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("loaded the plug-in"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("initialised (answer 400)"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("opened " + clip), std::string::npos) << run.output;
    }
}

TEST(HostTool, MissingFileFails)
{
    const CommandRun run = RunHostTool("info /no/such/clip.mxf");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("/no/such/clip.mxf: no such file"), std::string::npos) << run.output;
}

TEST(HostTool, BadArgumentsShowUsage)
{
    for (const char* arguments : {"", "info", "frobnicate x.mxf", "--trace Vexilo info x.mxf",
                                  "--trace Vexilo:x info x.mxf", "--set NoEquals info x.mxf", "--bogus info x"}) {
        const CommandRun run = RunHostTool(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments << "\n" << run.output;
        EXPECT_NE(run.output.find("usage: vexilo-host"), std::string::npos) << arguments;
    }
}

TEST(HostTool, MissingPluginFails)
{
    VEXILO_NEEDS_MEDIA();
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
    EXPECT_NE(run.output.find("> <Vexilo> <5> Vexilo caught the following exception during InitWithSuites(): "),
              std::string::npos)
        << run.output;

    // Traced only when asked for.
    const CommandRun quiet = RunHostTool("--dictionaries " + ShellQuoted(empty.path().string()) + " info " + ShellQuoted(clip));
    EXPECT_EQ(quiet.output.find("InitWithSuites"), std::string::npos) << quiet.output;
}
