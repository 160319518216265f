/*
 * Sorts the trace lines of one category, as the capture delivers them, into raw fact lines and a
 * bounded list of problem texts. The capture's callback fills both lists under one mutex, and the
 * getters return copies, so lines may keep arriving while a caller works on a result.
 */
#include "commands/RequestTrace.h"

namespace VexiloHost {

RequestTrace::RequestTrace() : mCapture([this](const TracedLine& line) { Take(line); })
{
    mCapture.EnableAtLeast(kCategory, kFactsLevel);
}

void RequestTrace::Take(const TracedLine& line)
{
    if (line.category != kCategory)
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    if (line.level == kFactsLevel) {
        mFactLines.push_back(line.line);
    } else if (line.level >= 1 && line.level <= kProblemLevel) {
        if (mProblems.size() == kProblemLines) {
            mProblems.erase(mProblems.begin());
            ++mProblemsLeftOut;
        }
        mProblems.push_back(line.text);
    }
}

std::vector<std::string> RequestTrace::FactLines() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mFactLines;
}

std::vector<std::string> RequestTrace::FactTexts(const std::vector<std::string>& prefixes) const
{
    std::vector<std::string> texts;
    for (const std::string& line : FactLines()) {
        const TracedLine parsed = ParseTraceLine(line);
        for (const std::string& prefix : prefixes)
            if (parsed.text.compare(0, prefix.size(), prefix) == 0) {
                texts.push_back(parsed.text);
                // A line that fits several prefixes is still listed once.
                break;
            }
    }
    return texts;
}

std::vector<std::string> RequestTrace::Problems() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<std::string> problems;
    if (mProblemsLeftOut)
        problems.push_back("(" + std::to_string(mProblemsLeftOut) + " earlier lines left out)");
    problems.insert(problems.end(), mProblems.begin(), mProblems.end());
    return problems;
}

}  // namespace VexiloHost
