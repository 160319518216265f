#pragma once
#include <string>
#include <vector>

namespace VexiloHost {

// What the tool's command line gives every command.
struct CommandOptions {
    std::string file;   // as the user wrote it
    bool json = false;  // standard output holds one JSON object only
    // What followed the command name and the tool does not take itself, in order.
    std::vector<std::string> arguments;
};

}  // namespace VexiloHost
