/*
 * Collects trace lines while an object lives, storing them or passing them parsed to a handler.
 * Live captures form a linked chain served by one process-wide sink, and each of them gets every
 * line. The first capture installs the sink, the last one to end removes it, and each puts back
 * the trace levels it changed.
 */
#include "testhost/TraceCapture.h"

#include <climits>
#include <cstdlib>

#include "brellcore/debug/Trace.h"

namespace VexiloHost {
namespace {

// The live captures, newest first through their outer links. The lock is held
// while a line passes through them, so a capture that ends waits for the lines
// in flight; it is recursive because a handler may trace in turn.
std::recursive_mutex& ChainLock()
{
    static std::recursive_mutex lock;
    return lock;
}
TraceCapture*& Newest()
{
    static TraceCapture* newest = nullptr;
    return newest;
}

}  // namespace

// Splits "<12> <IO> <3> opened" plus a newline into category IO, level 3 and text "opened". A line
// of any other shape comes back whole, with an empty category and text and level 0.
TracedLine ParseTraceLine(const std::string& line)
{
    TracedLine parsed{line, "", 0, ""};
    // "<thread> <CATEGORY> <LEVEL> TEXT"
    std::size_t at = 0;
    std::string fields[3];
    for (std::string& field : fields) {
        if (at >= line.size() || line[at] != '<')
            return parsed;
        const std::size_t close = line.find("> ", at);
        if (close == std::string::npos)
            return parsed;
        field = line.substr(at + 1, close - at - 1);
        at = close + 2;
    }
    char* end = nullptr;
    const long level = std::strtol(fields[2].c_str(), &end, 10);
    // The end check refuses trailing characters such as "3x", and the range check keeps the cast
    // to int below from changing the value.
    if (fields[1].empty() || fields[2].empty() || *end != '\0' || level < 0 || level > INT_MAX)
        return parsed;
    parsed.category = fields[1];
    parsed.level = static_cast<int>(level);
    std::size_t stop = line.size();
    while (stop > at && (line[stop - 1] == '\n' || line[stop - 1] == '\r'))
        --stop;
    parsed.text = line.substr(at, stop - at);
    return parsed;
}

TraceCapture::TraceCapture() : TraceCapture(LineHandler{}) {}

TraceCapture::TraceCapture(LineHandler onLine) : mOnLine(std::move(onLine))
{
    std::lock_guard<std::recursive_mutex> lock(ChainLock());
    mOuter = Newest();
    Newest() = this;
    // The sink captures no object and walks the chain anew for each line, so installing it again
    // for a nested capture changes nothing.
    brellcore::debug::SetTraceSink([](const std::string& line) {
        std::lock_guard<std::recursive_mutex> chain(ChainLock());
        for (TraceCapture* capture = Newest(); capture; capture = capture->mOuter)
            capture->Take(line);
    });
}

TraceCapture::~TraceCapture()
{
    {
        std::lock_guard<std::recursive_mutex> lock(ChainLock());
        // Captures may end in any order, so the link that points here is searched for; holding its
        // address lets the head and the inner links be handled alike.
        TraceCapture** link = &Newest();
        while (*link && *link != this)
            link = &(*link)->mOuter;
        if (*link)
            *link = mOuter;
        if (!Newest())
            brellcore::debug::SetTraceSink(nullptr);
    }
    for (const auto& [category, level] : mLevelsBefore)
        brellcore::debug::SetTraceLevel(category, level);
}

void TraceCapture::Take(const std::string& line)
{
    // With a handler, nothing is stored and Lines stays empty. The handler runs outside mMutex but
    // inside the chain lock, so a slow one holds up tracing on other threads.
    if (mOnLine) {
        mOnLine(ParseTraceLine(line));
        return;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mLines.push_back(line);
}

void TraceCapture::Enable(const std::string& category, int maxLevel)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Must come before SetTraceLevel, or the new level would be saved as the old one. emplace
        // keeps an existing entry, so after several calls the destructor still restores the level
        // from before the first.
        mLevelsBefore.emplace(category, CurrentLevel(category));
    }
    brellcore::debug::SetTraceLevel(category, maxLevel);
}

// Raises the level but does not lower it. If the category already traces enough, nothing is saved
// and nothing is restored at the end.
void TraceCapture::EnableAtLeast(const std::string& category, int level)
{
    if (CurrentLevel(category) < level)
        Enable(category, level);
}

std::vector<std::string> TraceCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLines;
}

int TraceCapture::CurrentLevel(const std::string& category)
{
    // The enabled levels of a category are 1..max: find max by halving.
    if (!brellcore::debug::TraceEnabled(category.c_str(), 1, false))
        return 0;
    int low = 1;  // enabled
    int high = INT_MAX;
    while (low < high) {
        // Rounds up so that the range shrinks each time: with low 3 and high 4 it tries 4, where
        // rounding down would try 3 forever. The sum cannot overflow because low is at least 1.
        const int middle = low + (high - low + 1) / 2;
        if (brellcore::debug::TraceEnabled(category.c_str(), middle, false))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

}  // namespace VexiloHost
