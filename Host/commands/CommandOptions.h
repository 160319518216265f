#pragma once
#include <string>
#include <vector>

namespace VexiloHost {

// What the tool's command line gives every command.
struct CommandOptions {
    std::string file;   // as the user wrote it
    bool json = false;  // standard output holds one JSON object only
    // The command's own options, in the order given (an option, then its value).
    std::vector<std::string> arguments;
};

}  // namespace VexiloHost
