/*
 * Opens a clip through the plug-in, closes it again, and explains a failed open; the open command
 * and the other clip commands share these functions. OpenClip returns all it learned in an
 * OpenRun, whose importer object the caller must pass to CloseClip when it is done. RunOpenCommand
 * does just this round trip and prints what was seen on the way.
 */
#include "commands/OpenCommand.h"

#include <cstdio>
#include <filesystem>

#include "brellcore/text/Unicode.h"
#include "commands/FailureReport.h"
#include "commands/RequestTrace.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"
#include "testhost/RecordBuilders.h"

namespace VexiloHost {
namespace {

// The success row serves an open that answered success without an importer object, which OpenClip
// does not count as opened.
const std::vector<AnswerMeaning>& OpenAnswers()
{
    static const std::vector<AnswerMeaning> table = {
        {hostsdk::kResultBadFile,
         "it is not an MXF file the plug-in can open, or it is damaged (or the plug-in is switched off by "
         "VexiloEnable)"},
        {hostsdk::kResultSegmentFailed, "it could not be opened as MXF: a file of the clip is not MXF or is damaged"},
        {hostsdk::kResultNoImporterCreated, "the plug-in made no importer object"},
        {hostsdk::kResultSuccess, "the plug-in answered success but handed out no importer object"},
    };
    return table;
}

}  // namespace

OpenRun OpenClip(TestHost& host, const std::string& file)
{
    std::error_code ignored;
    // A relative name is resolved against the current folder before the plug-in sees it. The
    // error-code form avoids an exception.
    const std::filesystem::path absolute = std::filesystem::absolute(file, ignored);
    OpenRequest open(brellcore::text::UTF8to16(absolute.string()));
    OpenRun run;
    // Has to be in place before the call; the clip lines and the problems below are both taken
    // from it.
    RequestTrace trace;
    run.answer = host.Call(hostsdk::kSelectorOpenFile, open.Result().Argument(), open.Record().Argument());
    // Both conditions are needed before the importer and the file reference are taken over.
    // Otherwise they keep their defaults, and the answer is left to explain why.
    if (run.answer == hostsdk::kResultSuccess && open.Importer()) {
        run.importer = open.Importer();
        run.fileReference = open.Record().Read<std::uint64_t>(hostsdk::OpenRecord::kFileReference);
    }
    // Picks the traced facts that begin with one of these texts. This and the problems are
    // collected after a failed open too, so that the failure can be explained.
    run.clipLines = trace.FactTexts({"Opened clip: ", "Segment "});
    run.problems = trace.Problems();
    return run;
}

// Quiets the file first and then closes it, with the close sent whatever the quiet answered. The
// importer must not be used afterwards. Both answers are handed back and not judged here.
CloseAnswers CloseClip(TestHost& host, void* importer)
{
    CloseAnswers answers;
    answers.quieted = host.Call(hostsdk::kSelectorQuietFile, 0, hostsdk::AsArgument(importer));
    answers.closed = host.Call(hostsdk::kSelectorCloseFile, 0, hostsdk::AsArgument(importer));
    return answers;
}

void ReportFailedOpen(const std::string& file, std::int32_t answer, const std::vector<std::string>& problems)
{
    ReportFailure("the open of " + file + " failed", answer, MeaningOf(answer, OpenAnswers()), problems);
}

int RunOpenCommand(TestHost& host, const CommandOptions& options)
{
    const OpenRun run = OpenClip(host, options.file);
    if (!run.Opened()) {
        ReportFailedOpen(options.file, run.answer, run.problems);
        return 1;
    }
    std::printf("vexilo-host: opened %s\n", options.file.c_str());
    // Asked for while the clip is still open, using the file reference the plug-in stored in the
    // open record.
    std::printf("  files open: %lld\n", static_cast<long long>(host.FileManager().LastOpenFileCount(run.fileReference)));
    for (const std::string& line : run.clipLines)
        std::printf("  %s\n", line.c_str());
    const CloseAnswers closed = CloseClip(host, run.importer);
    // The two answers are only shown: once the open has succeeded the exit code is 0, whatever
    // they are.
    std::printf("vexilo-host: quieted (answer %d) and closed (answer %d) %s\n", closed.quieted, closed.closed,
                options.file.c_str());
    return 0;
}

}  // namespace VexiloHost
