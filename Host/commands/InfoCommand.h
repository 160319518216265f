#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "commands/CommandOptions.h"
#include "testhost/FileInfoReport.h"
#include "testhost/TestHost.h"

namespace VexiloHost {

// Opens a file on an initialised host (selector 39), asks for its file
// information (selector 37) and quiets and closes it again. Answers the open's
// answer when it fails, else the report of the information request.
struct FileInfoRun {
    std::int32_t openAnswer = 0;
    bool opened = false;
    FileInfoReport report;
    // What the plug-in traced as going wrong, in the open or in the request.
    std::vector<std::string> problems;
};
FileInfoRun RunFileInfo(TestHost& host, const std::string& file);

// Asks an opened importer object for the file information of FILE (selector
// 37); adds what the plug-in traced as going wrong to problems.
FileInfoReport RequestFileInfo(TestHost& host, void* importer, const std::string& file,
                               std::vector<std::string>& problems);

// What an answer of the file-information request means.
std::string InfoAnswerMeaning(std::int32_t answer);

// The info command of vexilo-host: the report as a summary on standard output,
// or with json as one JSON object on standard output alone; a failure is
// explained on standard error. Exit code 0 when the plug-in described the
// file, 1 otherwise.
int RunFileInfoCommand(TestHost& host, const CommandOptions& options);

}  // namespace VexiloHost
