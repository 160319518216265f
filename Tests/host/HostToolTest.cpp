#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/TestMedia.h"

namespace {

struct ToolRun {
    int exitCode;
    std::string output;  // standard output and standard error together
};

ToolRun RunTool(const std::string& arguments, const std::string& environment = "")
{
    const std::string command =
        environment + " " + (VexiloTest::BinDir() / "vexilo-host").string() + " " + arguments + " 2>&1";
    ToolRun run{-1, ""};
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        run.output += buffer;
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

TEST(HostTool, InfoAndOpenLoadThePluginAndOpenTheFile)
{
    const std::string clip = VexiloTest::MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf").string();
    for (const char* command : {"info", "open"}) {
        const ToolRun run = RunTool(std::string(command) + " " + Quoted(clip));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("loaded the plug-in"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("initialised (answer 400)"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("opened " + clip), std::string::npos) << run.output;
    }
}

TEST(HostTool, MissingFileFails)
{
    const ToolRun run = RunTool("info /no/such/clip.mxf");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("/no/such/clip.mxf: no such file"), std::string::npos) << run.output;
}

TEST(HostTool, BadArgumentsShowUsage)
{
    for (const char* arguments : {"", "info", "frobnicate x.mxf", "--trace Vexilo info x.mxf",
                                  "--trace Vexilo:x info x.mxf", "--set NoEquals info x.mxf", "--bogus info x"}) {
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments << "\n" << run.output;
        EXPECT_NE(run.output.find("usage: vexilo-host"), std::string::npos) << arguments;
    }
}

TEST(HostTool, MissingPluginFails)
{
    const std::string clip = VexiloTest::MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf").string();
    const ToolRun run = RunTool("--plugin /no/such/vexilo.so info " + Quoted(clip));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("cannot load the plug-in /no/such/vexilo.so"), std::string::npos) << run.output;
}

// The host names another dictionaries folder; without the files in it the
// plug-in cannot initialise, and its trace of why reaches standard error.
TEST(HostTool, TraceOfAFailedInitialisation)
{
    VexiloTest::TempDir empty;
    const std::string clip = VexiloTest::MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf").string();
    const std::string arguments =
        "--dictionaries " + Quoted(empty.path().string()) + " --trace Vexilo:5 info " + Quoted(clip);
    const ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("did not initialise (answer 13)"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("> <Vexilo> <5> Vexilo caught the following exception during InitWithSuites(): "),
              std::string::npos)
        << run.output;

    // Traced only when asked for.
    const ToolRun quiet = RunTool("--dictionaries " + Quoted(empty.path().string()) + " info " + Quoted(clip));
    EXPECT_EQ(quiet.output.find("InitWithSuites"), std::string::npos) << quiet.output;
}
