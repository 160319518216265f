#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Tevlon/DecodeRequest.h"
#include "Tevlon/Export.h"
#include "brellcore/threads/AsyncThreadedExecutor.h"

namespace TVL {

// The queue on which an open file's decode requests wait for their turn. Owned
// through shared pointers: whoever still holds one (an asynchronous importer
// with requests in flight) keeps the queue alive after its file was quieted.
// Dropping the last reference cancels what is still queued.
class TEVLON_API IdentifiedDecodeQueue {
public:
    virtual ~IdentifiedDecodeQueue();

    // Operation 0: queues the request; a negative answer means refused.
    virtual std::int32_t Enqueue(IdentifiedDecodeRequestPtr request) = 0;
    // Operation 1: cancels the queued requests with this identifier.
    virtual std::int32_t CancelRequest(const DecodeIdentifier& identifier) = 0;
    // Operation 2: requests queued and not yet started.
    virtual std::size_t QueuedCount() const = 0;
    // Operation 3: cancels every queued request.
    virtual void CancelQueued() = 0;
    // Operation 4: returns once no request of the queue is running.
    virtual void WaitForRunning() = 0;

protected:
    IdentifiedDecodeQueue() = default;
    IdentifiedDecodeQueue(const IdentifiedDecodeQueue&) = delete;
    IdentifiedDecodeQueue& operator=(const IdentifiedDecodeQueue&) = delete;
};

using IdentifiedDecodeQueuePtr = std::shared_ptr<IdentifiedDecodeQueue>;

// A new queue. Without an executor the queue works on threads of its own.
// IOWIDTH and CPUWIDTH bound how many requests are in each stage at once; a
// negative width lets the queue choose. REALTIME favours the newest requests.
TEVLON_API IdentifiedDecodeQueuePtr CreateIdentifiedDecodeQueue(brellcore::threads::ExecutorPtr executor,
                                                                std::int32_t ioWidth, std::int32_t cpuWidth,
                                                                bool realTime);

// Queues alive in the process (for tests of who keeps a queue).
TEVLON_API std::size_t LiveDecodeQueueCount();

}  // namespace TVL
