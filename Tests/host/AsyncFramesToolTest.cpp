/*
 * Runs the host tool's frames command as a separate process and judges it by exit code and output.
 * One synchronous run per clip sets the expected text, which the asynchronous runs must match
 * exactly.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/Command.h"
#include "support/TestMedia.h"

namespace {

using VexiloTest::CommandRun;
using VexiloTest::RunHostTool;
using VexiloTest::ShellQuoted;

// The tool's frames through the asynchronous importer, also with requests
// cancelled and asked again from sixteen threads, hash as the synchronous ones.
TEST(AsyncFramesTool, GivesTheSynchronousMD5s)
{
    VEXILO_NEEDS_MEDIA();
    for (const char* file : {"mpeg2/mpeg2_420_longgop_320x240.mxf", "dnx/dnxhd36_1080p25_op1a.mxf"}) {
        const std::string clip = ShellQuoted(VexiloTest::MediaPath(file).string());
        const CommandRun sync = RunHostTool("frames --md5 " + clip);
        // Stops here on failure, since matching the output of a failed run would prove nothing.
        ASSERT_EQ(sync.exitCode, 0) << sync.output;
        for (const char* options : {"--async", "--async --cancel-rate 0.3 --threads 16", "--async --in-flight 1"}) {
            const CommandRun async = RunHostTool(std::string("frames --md5 ") + options + " " + clip);
            EXPECT_EQ(async.exitCode, 0) << options << "\n" << async.output;
            EXPECT_EQ(async.output, sync.output) << file << " " << options;
        }
    }
}

// The three cases are a cancel rate without --async, a rate of 2, and zero requests in flight;
// each must exit with code 2.
TEST(AsyncFramesTool, RefusesAsynchronousOptionsWithoutAsync)
{
    for (const char* arguments : {"frames --cancel-rate 0.5 x.mxf", "frames --async --cancel-rate 2 x.mxf",
                                  "frames --async --in-flight 0 x.mxf"}) {
        const CommandRun run = RunHostTool(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments << "\n" << run.output;
    }
}

}  // namespace
