#pragma once
#include <string>

namespace VexiloTest {

// What a command run through the shell answered.
struct CommandRun {
    int exitCode;        // -1 when the command could not be started or did not exit normally
    std::string output;  // its standard output (and whatever it sent there from standard error)
};

// Runs COMMAND through the shell and collects its standard output.
CommandRun RunCommand(const std::string& command);

// Whether the program NAME can be found on the search path.
bool HaveTool(const std::string& name);

// Runs the build's test host tool (vexilo-host) with ARGUMENTS; the output holds
// standard output and standard error together.
CommandRun RunHostTool(const std::string& arguments);

// TEXT as one shell word.
std::string ShellQuoted(const std::string& text);

}  // namespace VexiloTest
