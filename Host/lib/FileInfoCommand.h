#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FileInfoReport.h"
#include "TestHost.h"

namespace VexiloHost {

// Opens a file on an initialised host (selector 39), asks for its file
// information (selector 37) and quiets and closes it again. Answers the open's
// answer when it fails, else the report of the information request.
struct FileInfoRun {
    std::int32_t openAnswer = 0;
    bool opened = false;
    FileInfoReport report;
};
FileInfoRun RunFileInfo(TestHost& host, const std::string& file);

// The info command of vexilo-host: the report as a summary on standard output,
// or with json as one JSON object on standard output alone. Exit code 0 when
// the plug-in described the file, 1 otherwise.
int RunFileInfoCommand(TestHost& host, const std::string& file, bool json);

}  // namespace VexiloHost
