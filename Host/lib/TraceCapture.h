#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace VexiloHost {

// Collects the trace lines of the host core library while it lives, instead of
// writing them to standard error; enables categories on request. Restores the
// default sink and forgets the enabled categories when it goes.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // Enables the category for levels 1..maxLevel.
    void Enable(const std::string& category, int maxLevel);
    std::vector<std::string> Lines() const;

private:
    struct State {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<State> mState;
};

}  // namespace VexiloHost
