#pragma once
#include <string>

namespace VexiloTest {

// What a run of the build's test host tool (vexilo-host) answered.
struct ToolRun {
    int exitCode;
    std::string output;  // standard output and standard error together
};

// Runs vexilo-host with ARGUMENTS through the shell. The exit code is -1 when
// the tool could not be started or did not exit normally.
ToolRun RunHostTool(const std::string& arguments);

// TEXT in single quotes, as one shell word (TEXT holds no single quote).
std::string ShellQuoted(const std::string& text);

}  // namespace VexiloTest
