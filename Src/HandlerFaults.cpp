/*
 * Keeps one atomic fault pointer, loaded once per call so the pointer tested is the one called.
 */
#include "HandlerFaults.h"

#include <atomic>

namespace Vexilo {
namespace {
std::atomic<HandlerFault> sFault{nullptr};
}  // namespace

void SetHandlerFaultForTesting(HandlerFault fault) { sFault.store(fault); }

void RaiseHandlerFault(HandlerFaultPoint point)
{
    if (HandlerFault fault = sFault.load())
        fault(point);
}

}  // namespace Vexilo
