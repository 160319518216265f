#pragma once
#include <string>

namespace VexiloHost {

// What the tool's command line gives every command.
struct CommandOptions {
    std::string file;   // as the user wrote it
    bool json = false;  // standard output holds one JSON object only
};

}  // namespace VexiloHost
