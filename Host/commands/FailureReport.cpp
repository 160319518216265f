/*
 * Words the tool's failure messages: commands look up an answer's meaning in a table of their own
 * with MeaningOf and pass the result to ReportFailure, which prints it along with what the plug-in
 * traced.
 */
#include "commands/FailureReport.h"

#include <cstdio>

namespace VexiloHost {

std::string MeaningOf(std::int32_t answer, const std::vector<AnswerMeaning>& table)
{
    // The first matching row wins, so a repeated answer further down has no effect.
    for (const AnswerMeaning& row : table)
        if (row.answer == answer)
            return row.meaning;
    return "an answer this host does not know";
}

void ReportFailure(const std::string& what, std::int32_t answer, const std::string& meaning,
                   const std::vector<std::string>& traced)
{
    // Standard output is written first, so the two read in order when joined.
    std::fflush(stdout);
    std::fprintf(stderr, "vexilo-host: %s (answer %d: %s)\n", what.c_str(), answer, meaning.c_str());
    // Without traced texts the heading below is left out as well.
    if (traced.empty())
        return;
    std::fprintf(stderr, "vexilo-host: the plug-in traced:\n");
    for (const std::string& text : traced)
        std::fprintf(stderr, "  %s\n", text.c_str());
}

}  // namespace VexiloHost
