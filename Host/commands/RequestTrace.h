#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "testhost/TraceCapture.h"

namespace VexiloHost {

// The plug-in's trace of one request, taken while it lives: its lines of
// category "Vexilo" up to the level of the facts it only traces, whatever the
// user asked to see (the tool's own echo still decides what reaches standard
// error).
class RequestTrace {
public:
    static constexpr const char* kCategory = "Vexilo";
    // The clip lines of an open and the facts of a file-information request.
    static constexpr int kFactsLevel = 6;
    // Up to this level the plug-in traces what went wrong: caught exceptions,
    // codings it does not know.
    static constexpr int kProblemLevel = 5;
    // At most this many problem lines are kept (the latest ones).
    static constexpr std::size_t kProblemLines = 12;

    RequestTrace();

    // The raw lines at the facts level.
    std::vector<std::string> FactLines() const;
    // The texts of the lines at the facts level that begin with one of the
    // prefixes, in the order traced.
    std::vector<std::string> FactTexts(const std::vector<std::string>& prefixes) const;
    // The texts of the problem lines, oldest first; when more came than are
    // kept, the first text says how many earlier ones were left out.
    std::vector<std::string> Problems() const;

private:
    void Take(const TracedLine& line);

    mutable std::mutex mMutex;
    std::vector<std::string> mFactLines;
    std::vector<std::string> mProblems;
    std::size_t mProblemsLeftOut = 0;
    TraceCapture mCapture;  // last, so it ends before what it fills
};

}  // namespace VexiloHost
