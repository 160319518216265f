#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace VexiloHost {

// One trace line of the host core library, with its parts when it has the
// plug-in's form "<thread> <CATEGORY> <LEVEL> TEXT\r\n".
struct TracedLine {
    const std::string& line;  // as written, line break included
    std::string category;     // empty when the line has another form
    int level = 0;
    std::string text;  // without the line break
};
TracedLine ParseTraceLine(const std::string& line);

// Takes the trace lines of the host core library while it lives, instead of
// their going to standard error: collects them, or hands each to a callback.
// Captures nest: a line reaches the newest capture first and then every older
// one, so a command can read the lines it needs while the tool still echoes
// what the user asked for. Captures end in the reverse order of their start.
// Levels it changes are set back, when it ends, to what they were before.
class TraceCapture {
public:
    using LineHandler = std::function<void(const TracedLine&)>;

    // Collects every line (Lines()).
    TraceCapture();
    // Hands every line to onLine, on the thread that traced it; collects none.
    explicit TraceCapture(LineHandler onLine);
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // Enables the category for levels 1..maxLevel (0 disables it).
    void Enable(const std::string& category, int maxLevel);
    // Enables the category at least up to level; a higher level stays.
    void EnableAtLeast(const std::string& category, int level);
    std::vector<std::string> Lines() const;

    // The level up to which a category is traced now (0: not at all).
    static int CurrentLevel(const std::string& category);

private:
    void Take(const std::string& line);

    LineHandler mOnLine;
    TraceCapture* mOuter = nullptr;
    std::map<std::string, int> mLevelsBefore;
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

}  // namespace VexiloHost
