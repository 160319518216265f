/*
 * Records each processor fault passed to the filter and answers whether the handler should run. A
 * replaceable decider makes that choice; without one, every fault is handled. The list and the
 * decider share one mutex.
 */
#include "brellcore/utility/exceptions/SEHFilter.h"

#include <mutex>

namespace brellcore {
namespace utility {
namespace exceptions {
namespace {

struct FilterState {
    std::mutex mMutex;
    std::function<bool(const ProcessorFaultRecord&)> mDecider;
    std::vector<ProcessorFaultRecord> mFaults;
};

FilterState& State()
{
    static FilterState state;
    return state;
}

}  // namespace

int InternalHiddenFilterWindowsSEHException(std::uint32_t code, const char* sourcePath, int line, const char* function)
{
    ProcessorFaultRecord record{code, sourcePath ? sourcePath : "", line, function ? function : ""};
    std::function<bool(const ProcessorFaultRecord&)> decider;
    {
        std::lock_guard<std::mutex> lock(State().mMutex);
        // Recorded before the decision, so declined faults are listed too.
        State().mFaults.push_back(record);
        decider = State().mDecider;
    }
    // The decider runs as a copy outside the lock, so it may itself call the functions below; the
    // mutex is not recursive and would otherwise deadlock.
    const bool handle = decider ? decider(record) : true;
    return handle ? kExceptionExecuteHandler : kExceptionContinueSearch;
}

void SetProcessorFaultDecider(std::function<bool(const ProcessorFaultRecord&)> decider)
{
    std::lock_guard<std::mutex> lock(State().mMutex);
    State().mDecider = std::move(decider);
}

std::vector<ProcessorFaultRecord> FilteredProcessorFaults()
{
    std::lock_guard<std::mutex> lock(State().mMutex);
    return State().mFaults;
}

void ClearFilteredProcessorFaults()
{
    std::lock_guard<std::mutex> lock(State().mMutex);
    State().mFaults.clear();
}

}  // namespace exceptions
}  // namespace utility
}  // namespace brellcore
