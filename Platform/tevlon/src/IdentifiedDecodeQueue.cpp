#include "Tevlon/IdentifiedDecodeQueue.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace TVL {
namespace {

std::atomic<std::size_t> sLiveQueues{0};

// Keeps requests in arrival order until they are cancelled or the queue goes.
// Requests are not run here yet: the stages come with the asynchronous reads.
class WaitingDecodeQueue : public IdentifiedDecodeQueue {
public:
    WaitingDecodeQueue(brellcore::threads::ExecutorPtr executor, std::int32_t ioWidth, std::int32_t cpuWidth,
                       bool realTime)
        : mExecutor(std::move(executor)), mIOWidth(ioWidth), mCPUWidth(cpuWidth), mRealTime(realTime)
    {
        ++sLiveQueues;
    }

    ~WaitingDecodeQueue() override
    {
        CancelQueued();
        --sLiveQueues;
    }

    std::int32_t Enqueue(IdentifiedDecodeRequestPtr request) override
    {
        if (!request)
            return -1;
        std::lock_guard<std::mutex> lock(mLock);
        mQueued.push_back(std::move(request));
        return 0;
    }

    std::int32_t CancelRequest(const DecodeIdentifier& identifier) override
    {
        std::vector<IdentifiedDecodeRequestPtr> cancelled;
        {
            std::lock_guard<std::mutex> lock(mLock);
            for (auto it = mQueued.begin(); it != mQueued.end();) {
                if ((*it)->GetIdentifier() == identifier) {
                    cancelled.push_back(std::move(*it));
                    it = mQueued.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // Told outside the lock: a request may enqueue or cancel again from there.
        for (const IdentifiedDecodeRequestPtr& request : cancelled)
            request->Cancel();
        return 0;
    }

    std::size_t QueuedCount() const override
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mQueued.size();
    }

    void CancelQueued() override
    {
        std::deque<IdentifiedDecodeRequestPtr> cancelled;
        {
            std::lock_guard<std::mutex> lock(mLock);
            cancelled.swap(mQueued);
        }
        for (const IdentifiedDecodeRequestPtr& request : cancelled)
            request->Cancel();
    }

    void WaitForRunning() override
    {
        // Nothing runs on this queue yet, so there is nothing to wait for.
    }

private:
    brellcore::threads::ExecutorPtr mExecutor;
    std::int32_t mIOWidth;
    std::int32_t mCPUWidth;
    bool mRealTime;
    mutable std::mutex mLock;
    std::deque<IdentifiedDecodeRequestPtr> mQueued;
};

}  // namespace

IdentifiedDecodeQueue::~IdentifiedDecodeQueue() = default;

IdentifiedDecodeQueuePtr CreateIdentifiedDecodeQueue(brellcore::threads::ExecutorPtr executor, std::int32_t ioWidth,
                                                     std::int32_t cpuWidth, bool realTime)
{
    return std::make_shared<WaitingDecodeQueue>(std::move(executor), ioWidth, cpuWidth, realTime);
}

std::size_t LiveDecodeQueueCount() { return sLiveQueues.load(); }

}  // namespace TVL
