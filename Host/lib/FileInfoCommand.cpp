/*
 * Opens a clip through the host's selectors and requests its file information while a temporary
 * trace sink gathers facts that are only traced, then quiets and closes the importer. RunFileInfo
 * makes the calls and merges both sources into one report; RunFileInfoCommand prints that report
 * and turns the answers into an exit code.
 */
#include "FileInfoCommand.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "RecordBuilders.h"
#include "brellcore/debug/Trace.h"
#include "brellcore/text/Unicode.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"

namespace VexiloHost {
namespace {

constexpr int kFactsTraceLevel = 6;
constexpr const char* kCategory = "Vexilo";

// Takes the traced facts of the file-information request, and passes on every
// other line as the earlier sink would (standard error).
class FactsTrace {
public:
    explicit FactsTrace(FileInfoReport& report) : mReport(report)
    {
        brellcore::debug::SetTraceLevel(kCategory, kFactsTraceLevel);
        brellcore::debug::SetTraceSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mLock);
            TakeFileInfoTrace(line, mReport);
        });
    }
    ~FactsTrace()
    {
        // The sink captures this, so it is taken out before the mutex it locks is destroyed.
        brellcore::debug::SetTraceSink(nullptr);
        brellcore::debug::SetTraceLevel(kCategory, 0);
    }

private:
    std::mutex mLock;
    FileInfoReport& mReport;
};

}  // namespace

FileInfoRun RunFileInfo(TestHost& host, const std::string& file)
{
    FileInfoRun run;
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ignored);
    const std::u16string path = brellcore::text::UTF8to16(absolute.string());
    OpenRequest open(path);
    run.openAnswer = host.Call(hostsdk::kSelectorOpenFile, open.Result().Argument(), open.Record().Argument());
    void* importer = open.Importer();
    // A success answer with a null importer still counts as not opened, since the later selectors
    // need the object.
    run.opened = run.openAnswer == hostsdk::kResultSuccess && importer;
    if (!run.opened)
        return run;
    InfoRequest info(path);
    info.Record().Write<void*>(hostsdk::FileInfoRecord::kImporter, importer);
    info.Record().Write<std::uint8_t>(hostsdk::FileInfoRecord::kStopGrowingMonitor, 0);
    std::int32_t answer = 0;
    {
        // The inner scope ends the trace right after the request, so lines traced while closing do
        // not reach the report.
        FactsTrace trace(run.report);
        answer = host.Call(hostsdk::kSelectorGetInfo, info.Access().Argument(), info.Record().Argument());
    }
    // ReadFileInfoReport gives a whole new report, which would wipe the texts the sink stored;
    // they are kept here and put back after the assignment.
    const FileInfoReport traced = run.report;
    run.report = ReadFileInfoReport(info.Record(), answer);
    run.report.startTimecode = traced.startTimecode;
    run.report.analysisText = traced.analysisText;
    // Reached whatever the information request answered, so an opened importer is closed after a
    // failed request too.
    host.Call(hostsdk::kSelectorQuietFile, 0, hostsdk::AsArgument(importer));
    host.Call(hostsdk::kSelectorCloseFile, 0, hostsdk::AsArgument(importer));
    return run;
}

int RunFileInfoCommand(TestHost& host, const std::string& file, bool json)
{
    const FileInfoRun run = RunFileInfo(host, file);
    if (!run.opened) {
        // Flushed so that buffered standard output comes before the message on standard error.
        std::fflush(stdout);
        std::fprintf(stderr, "vexilo-host: the open of %s failed (answer %d)\n", file.c_str(), run.openAnswer);
        if (json)
            std::printf("{\"answer\": %d, \"opened\": false}\n", run.openAnswer);
        return 1;
    }
    if (json) {
        std::printf("%s\n", FormatFileInfoJson(run.report).c_str());
    } else {
        std::printf("vexilo-host: opened %s\n", file.c_str());
        std::printf("vexilo-host: file information (answer %d)\n", run.report.answer);
        std::printf("%s", FormatFileInfoSummary(run.report).c_str());
    }
    // A file that opens but whose information request fails still gives 1.
    return run.report.answer == hostsdk::kResultSuccess ? 0 : 1;
}

}  // namespace VexiloHost
