#include "support/Command.h"

#include <sys/wait.h>

#include <cstdio>

#include "support/TestMedia.h"

namespace VexiloTest {

CommandRun RunCommand(const std::string& command)
{
    CommandRun run{-1, ""};
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    run.exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool HaveTool(const std::string& name)
{
    return RunCommand("command -v " + ShellQuoted(name) + " >/dev/null 2>&1").exitCode == 0;
}

CommandRun RunHostTool(const std::string& arguments)
{
    return RunCommand(ShellQuoted((BinDir() / "vexilo-host").string()) + " " + arguments + " 2>&1");
}

std::string ShellQuoted(const std::string& text)
{
    // Inside single quotes only the single quote itself needs care: end the
    // quoted part, give an escaped quote, and start a new quoted part.
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

}  // namespace VexiloTest
