/*
 * Supplies the default answers of a decode request and a process-wide count of live ones, raised
 * in the base constructor and lowered in the base destructor, so each derived kind is counted
 * without doing anything itself.
 */
#include "Tevlon/DecodeRequest.h"

#include <atomic>

namespace TVL {
namespace {
// Atomic because requests may be created and released on different threads at once.
std::atomic<std::size_t> sLiveRequests{0};
}

DecodeRequest::DecodeRequest() { ++sLiveRequests; }

DecodeRequest::~DecodeRequest() { --sLiveRequests; }

std::size_t LiveDecodeRequestCount() { return sLiveRequests.load(); }

std::int32_t DecodeRequest::IOWeight() { return 1; }

std::int32_t DecodeRequest::CPUWeight() { return 1; }

std::int32_t DecodeRequest::Cancel() { return 0; }

std::int32_t DecodeRequest::CancelDuringCPUProcessing() { return kCarriesOn; }

std::int32_t DecodeRequest::CancelIO() { return 0; }

bool DecodeRequest::Compare(const DecodeRequest&) const { return false; }

IdentifiedDecodeRequest::~IdentifiedDecodeRequest() = default;

std::int32_t IdentifiedDecodeRequest::PreviouslyCompletedRequestWithSameIdentifier(const IdentifiedDecodeRequest&,
                                                                                   std::int32_t result)
{
    // By default a repeated request simply takes over the earlier result.
    return result;
}

}  // namespace TVL
