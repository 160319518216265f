/*
 * Records and prints each failed check that is not suppressed, then tells the caller whether to
 * break. Nobody is asked here: the answer is the one SetAssertAnswer stored last, kContinue at
 * first. That answer and the list of shown failures share one mutex, and ShownAsserts returns a
 * copy of the list.
 */
#include "brellcore/debug/AssertDialog.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

namespace brellcore {
namespace debug {
namespace {

struct AssertState {
    std::mutex mMutex;
    AssertAnswer mAnswer = AssertAnswer::kContinue;
    std::vector<AssertRecord> mShown;
};

AssertState& State()
{
    static AssertState state;
    return state;
}

}  // namespace

bool BreakAfterAssertDialog(const char* expression, const std::string& message, const char* file, int line,
                            const char* function, bool& suppressed)
{
    AssertState& state = State();
    AssertAnswer answer;
    {
        // The site's flag is read and set under the lock so two threads failing
        // the same check show it once.
        std::lock_guard<std::mutex> lock(state.mMutex);
        if (suppressed)
            return false;
        state.mShown.push_back({expression ? expression : "", message, function ? function : ""});
        answer = state.mAnswer;
        // Suppressing starts with the next failure at this site; the present one is still recorded
        // and printed.
        if (answer == AssertAnswer::kSuppress)
            suppressed = true;
    }
    std::fprintf(stderr, "assertion failed: %s (%s) in %s at %s:%d\n", expression ? expression : "", message.c_str(),
                 function ? function : "", file ? file : "", line);
    return answer == AssertAnswer::kBreak && IsDebuggerAttached();
}

// Linux reports the tracing process in the TracerPid line, 0 meaning none. If the file cannot be
// opened the loop never runs and the answer is false.
bool IsDebuggerAttached()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "TracerPid:") {
            long pid = 0;
            status >> pid;
            return pid != 0;
        }
        // Drops the rest of the line so that the next word read is again a key.
        status.ignore(4096, '\n');
    }
    return false;
}

void SetAssertAnswer(AssertAnswer answer)
{
    std::lock_guard<std::mutex> lock(State().mMutex);
    State().mAnswer = answer;
}

std::vector<AssertRecord> ShownAsserts()
{
    std::lock_guard<std::mutex> lock(State().mMutex);
    return State().mShown;
}

void ClearShownAsserts()
{
    std::lock_guard<std::mutex> lock(State().mMutex);
    State().mShown.clear();
}

}  // namespace debug
}  // namespace brellcore
