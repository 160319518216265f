#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "commands/CommandOptions.h"
#include "testhost/TestHost.h"

namespace VexiloHost {

// What an open (selector 39) of a file gave.
struct OpenRun {
    std::int32_t answer = 0;
    void* importer = nullptr;  // the importer object; null unless the open succeeded
    std::uint64_t fileReference = 0;
    // The plug-in's traced texts about the clip ("Opened clip: ...", "Segment ...").
    std::vector<std::string> clipLines;
    // What the plug-in traced as going wrong.
    std::vector<std::string> problems;

    bool Opened() const { return importer != nullptr; }
};

// Opens FILE (made absolute) on an initialised host.
OpenRun OpenClip(TestHost& host, const std::string& file);
// Quiets and deletes the importer object (selectors 8 and 9); the two answers.
struct CloseAnswers {
    std::int32_t quieted;
    std::int32_t closed;
};
CloseAnswers CloseClip(TestHost& host, void* importer);

// Writes to standard error why an open failed.
void ReportFailedOpen(const std::string& file, std::int32_t answer, const std::vector<std::string>& problems);

// The open command of vexilo-host: opens the file, prints its files and
// segments, and closes it again. Exit code 0 when the file opened, 1 otherwise.
int RunOpenCommand(TestHost& host, const CommandOptions& options);

}  // namespace VexiloHost
