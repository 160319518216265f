#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Tevlon/DecodeRequest.h"
#include "Tevlon/Export.h"
#include "brellcore/threads/AsyncThreadedExecutor.h"

namespace TVL {

// The queue that drives an open file's decode requests through their two
// stages on worker threads of its own: InitiateIO, then, once the I/O is done
// (the completion came, or InitiateIO answered kServedWithoutIO), DoCPUProcessing.
// A completion may come from any thread, also before InitiateIO returns. A
// completion with a negative result, or a failure answer of InitiateIO, ends the
// request without a CPU stage. At most IOWIDTH requests are in the I/O stage at
// once and CPUWIDTH in the CPU stage.
//
// A request asked for while another of the same identifier is queued or running
// (and not cancelled) is not run again: it waits for that one and is told its
// result (PreviouslyCompletedRequestWithSameIdentifier).
//
// Owned through shared pointers: whoever still holds one (an asynchronous
// importer with requests in flight) keeps the queue alive after its file was
// quieted. Dropping the last reference cancels what is queued and waits for
// what runs. Threads start with the first request.
class TEVLON_API IdentifiedDecodeQueue {
public:
    virtual ~IdentifiedDecodeQueue();

    // Operation 0: queues the request; a negative answer means refused.
    virtual std::int32_t Enqueue(IdentifiedDecodeRequestPtr request) = 0;
    // Operation 1: cancels the requests with this identifier: a queued one is
    // taken out (Cancel), one in its I/O stage is told (CancelIO) and runs on to
    // its completion, one in its CPU stage is told (CancelDuringCPUProcessing).
    virtual std::int32_t CancelRequest(const DecodeIdentifier& identifier) = 0;
    // Operation 2: requests queued and not yet started.
    virtual std::size_t QueuedCount() const = 0;
    // Operation 3: cancels every request as CancelRequest does.
    virtual void CancelQueued() = 0;
    // Operation 4: returns once no request of the queue is running (all the
    // completions came and the CPU stages ended). From a request's own stage on
    // a worker it does not wait.
    virtual void WaitForRunning() = 0;
    // Requests in their I/O or CPU stage.
    virtual std::size_t RunningCount() const = 0;
    // While held, no queued request is started (tests).
    virtual void Hold(bool held) = 0;

protected:
    IdentifiedDecodeQueue() = default;
    IdentifiedDecodeQueue(const IdentifiedDecodeQueue&) = delete;
    IdentifiedDecodeQueue& operator=(const IdentifiedDecodeQueue&) = delete;
};

using IdentifiedDecodeQueuePtr = std::shared_ptr<IdentifiedDecodeQueue>;

// A new queue. The queue always works on threads of its own; EXECUTOR is kept
// for the callers' sake. IOWIDTH and CPUWIDTH bound how many requests are in
// each stage at once; a negative width lets the queue choose (16 in the I/O
// stage, 4 CPU workers). REALTIME starts the newest request first.
TEVLON_API IdentifiedDecodeQueuePtr CreateIdentifiedDecodeQueue(brellcore::threads::ExecutorPtr executor,
                                                                std::int32_t ioWidth, std::int32_t cpuWidth,
                                                                bool realTime);

// Queues alive in the process (for tests of who keeps a queue).
TEVLON_API std::size_t LiveDecodeQueueCount();

}  // namespace TVL
