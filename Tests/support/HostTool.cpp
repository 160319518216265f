/*
 * Runs the host tool through a shell pipe and returns its merged output with its exit code.
 */
#include "support/HostTool.h"

#include <sys/wait.h>

#include <cstdio>

#include "support/TestMedia.h"

namespace VexiloTest {

ToolRun RunHostTool(const std::string& arguments)
{
    const std::string command = (BinDir() / "vexilo-host").string() + " " + arguments + " 2>&1";
    ToolRun run{-1, ""};
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        run.output += buffer;
    // The pipe is read to its end first, so the tool can finish writing before pclose waits for
    // it.
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string ShellQuoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace VexiloTest
