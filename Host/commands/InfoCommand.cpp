/*
 * Asks the plug-in for the file information of one clip and prints it as a summary or as JSON.
 * RunFileInfo opens the clip, calls RequestFileInfo and closes it again, while other commands can
 * call RequestFileInfo on a clip they hold open. The report is built from two sources, the record
 * the plug-in filled in and the facts it traced during the call.
 */
#include "commands/InfoCommand.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "brellcore/text/Unicode.h"
#include "commands/FailureReport.h"
#include "commands/OpenCommand.h"
#include "commands/RequestTrace.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"
#include "testhost/RecordBuilders.h"

namespace VexiloHost {
namespace {

// Meanings that hold for the file-information request alone; the open has its own table, since the
// same answer can mean something else there.
const std::vector<AnswerMeaning>& InfoAnswers()
{
    static const std::vector<AnswerMeaning> table = {
        {hostsdk::kResultBadFile, "the file is damaged: its header metadata, index or essence cannot be read"},
        {hostsdk::kResultUnhandled, "the audio's coding or sample width is not supported"},
        {hostsdk::kResultNoImporter, "the request named no importer object"},
        {9, "no essence descriptor accepts the video's coding"},
        {29, "the audio has no header metadata, no Preface or no sample rate, or they are damaged"},
        {hostsdk::kResultSegmentFailed, "the audio's file cannot be opened"},
        {32, "the file holds neither video nor audio the plug-in reports"},
    };
    return table;
}

}  // namespace

// The importer must be open and stays open: closing it is the caller's task. A failed request
// still returns a report, so callers have to check its answer.
FileInfoReport RequestFileInfo(TestHost& host, void* importer, const std::string& file,
                               std::vector<std::string>& problems)
{
    std::error_code ignored;
    // The path is made absolute and then turned into UTF-16 for the record. If it cannot be made
    // absolute, the error is not reported here and the path is empty.
    InfoRequest info(brellcore::text::UTF8to16(std::filesystem::absolute(file, ignored).string()));
    info.Record().Write<void*>(hostsdk::FileInfoRecord::kImporter, importer);
    info.Record().Write<std::uint8_t>(hostsdk::FileInfoRecord::kStopGrowingMonitor, 0);
    // Must exist before the call, because its lines are read right after it to complete the
    // report.
    RequestTrace trace;
    const std::int32_t answer = host.Call(hostsdk::kSelectorGetInfo, info.Access().Argument(), info.Record().Argument());
    // The record is read first, then each traced fact is worked into the same report.
    FileInfoReport report = ReadFileInfoReport(info.Record(), answer);
    for (const std::string& line : trace.FactLines())
        TakeFileInfoTrace(line, report);
    const std::vector<std::string> traced = trace.Problems();
    // Appended, not assigned, so that problems already noted during the open stay in front.
    problems.insert(problems.end(), traced.begin(), traced.end());
    return report;
}

std::string InfoAnswerMeaning(std::int32_t answer) { return MeaningOf(answer, InfoAnswers()); }

FileInfoRun RunFileInfo(TestHost& host, const std::string& file)
{
    FileInfoRun run;
    const OpenRun open = OpenClip(host, file);
    run.openAnswer = open.answer;
    run.opened = open.Opened();
    run.problems = open.problems;
    // A failed open gives no importer object, so there is nothing to ask or to close.
    if (!run.opened)
        return run;
    // The clip is closed below whatever this request answers; the answer travels in the report.
    run.report = RequestFileInfo(host, open.importer, file, run.problems);
    CloseClip(host, open.importer);
    return run;
}

int RunFileInfoCommand(TestHost& host, const CommandOptions& options)
{
    const auto started = std::chrono::steady_clock::now();
    const FileInfoRun run = RunFileInfo(host, options.file);
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // Recognised only as the first argument. The time is printed with the summary but not with
    // JSON, where standard output must hold a single object.
    const bool timed = !options.arguments.empty() && options.arguments[0] == "--time";
    if (!run.opened) {
        // A reader of the JSON gets an object even when the open fails; the explanation goes to
        // standard error.
        if (options.json)
            std::printf("{\"answer\": %d, \"opened\": false}\n", run.openAnswer);
        ReportFailedOpen(options.file, run.openAnswer, run.problems);
        return 1;
    }
    // The report is printed even if the request failed, so its answer can be seen; the exit code
    // below tells the two cases apart.
    if (options.json) {
        std::printf("%s\n", FormatFileInfoJson(run.report).c_str());
    } else {
        std::printf("vexilo-host: opened %s\n", options.file.c_str());
        std::printf("vexilo-host: file information (answer %d)\n", run.report.answer);
        std::printf("%s", FormatFileInfoSummary(run.report).c_str());
        if (timed)
            std::printf("vexilo-host: open and file information took %.3f ms\n", milliseconds);
    }
    if (run.report.answer == hostsdk::kResultSuccess)
        return 0;
    ReportFailure("the file information of " + options.file + " failed", run.report.answer,
                  InfoAnswerMeaning(run.report.answer), run.problems);
    return 1;
}

}  // namespace VexiloHost
