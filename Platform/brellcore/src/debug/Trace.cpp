/*
 * Sends trace text to a sink, or to stderr when none is set, and keeps a highest level per
 * category. Each level change also raises a counter, so a caller can tell from TraceChangeCount
 * when an earlier TraceEnabled answer may be stale.
 */
#include "brellcore/debug/Trace.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>

namespace brellcore {
namespace debug {
namespace {

struct TraceState {
    std::mutex mutex;
    std::map<std::string, int> levels;
    std::function<void(const std::string&)> sink;
    std::atomic<std::uint32_t> changeCount{0};
};

TraceState& State()
{
    static TraceState state;
    return state;
}

}  // namespace

void Trace(const std::string& text)
{
    TraceState& state = State();
    // The sink is copied and then called outside the lock, so it may itself call Trace or
    // SetTraceSink without deadlock.
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        sink = state.sink;
    }
    if (sink) {
        sink(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

bool TraceEnabled(const char* category, int level, bool /*defaultIfUnknown*/)
{
    TraceState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto it = state.levels.find(category ? category : "");
    // With a highest level of 3, levels 1 to 3 pass. Level 0 and categories never set do not.
    return it != state.levels.end() && level >= 1 && level <= it->second;
}

std::uint32_t TraceChangeCount() { return State().changeCount.load(std::memory_order_acquire); }

void SetTraceLevel(const std::string& category, int maxLevel)
{
    TraceState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.levels[category] = maxLevel;
    }
    // Raised after the map has changed, so whoever sees the new count also finds the new levels.
    state.changeCount.fetch_add(1, std::memory_order_acq_rel);
}

void ResetTraceLevels()
{
    TraceState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.levels.clear();
    }
    state.changeCount.fetch_add(1, std::memory_order_acq_rel);
}

void SetTraceSink(std::function<void(const std::string&)> sink)
{
    TraceState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.sink = std::move(sink);
}

}  // namespace debug
}  // namespace brellcore
