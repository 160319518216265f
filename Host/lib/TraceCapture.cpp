/*
 * Gathers the core library's trace lines in memory. The sink holds its own share of the locked
 * state rather than a pointer to the capture, so a sink call still running when the capture goes
 * keeps valid state.
 */
#include "TraceCapture.h"

#include "brellcore/debug/Trace.h"

namespace VexiloHost {

TraceCapture::TraceCapture() : mState(std::make_shared<State>())
{
    std::shared_ptr<State> state = mState;
    brellcore::debug::SetTraceSink([state](const std::string& line) {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->lines.push_back(line);
    });
}

TraceCapture::~TraceCapture()
{
    brellcore::debug::SetTraceSink(nullptr);
    brellcore::debug::ResetTraceLevels();
}

void TraceCapture::Enable(const std::string& category, int maxLevel)
{
    brellcore::debug::SetTraceLevel(category, maxLevel);
}

std::vector<std::string> TraceCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(mState->mutex);
    return mState->lines;
}

}  // namespace VexiloHost
