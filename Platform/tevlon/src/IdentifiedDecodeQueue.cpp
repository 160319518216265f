/*
 * Moves decode requests through an I/O and a CPU stage on a small set of worker threads. A request
 * becomes a Job that waits in mQueued, joins mActive when its I/O starts, passes through mCPUReady
 * and leaves in FinishLocked; a negative I/O result skips the CPU part. The queue object owns a
 * Core that its workers share, so the state stays valid while a thread is still inside it. One
 * mutex guards that state and is released around calls into requests, which may call back into the
 * queue. Stop cancels, waits, then ends the threads.
 */
#include "Tevlon/IdentifiedDecodeQueue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace TVL {
namespace {

std::atomic<std::size_t> sLiveQueues{0};

constexpr int kDefaultIOWidth = 16;
constexpr int kDefaultCPUWidth = 4;

// One request on its way through the stages. Changed under the core's mutex only.
struct Job {
    // Moved out when the job is cancelled in the queue or ends, so a completion that still holds
    // the Job no longer keeps the request alive.
    IdentifiedDecodeRequestPtr request;
    DecodeIdentifier id{};
    // Stages run in this order, except that a negative I/O result goes from kIO straight to kDone.
    enum class Stage { kQueued, kIO, kCPUReady, kCPU, kDone } stage = Stage::kQueued;
    // Set once InitiateIO has returned; until then ioAnswer holds no real answer. Whichever of
    // that return and the completion comes second moves the job on.
    bool ioReturned = false;
    std::int32_t ioAnswer = 0;
    bool completed = false;
    std::int32_t completion = 0;
    // Does not stop the job: it still runs to its end. The flag keeps new requests from following
    // it and keeps a second cancel from telling it again.
    bool cancelled = false;
    // Requests of the same identifier that wait for this one's result.
    std::vector<IdentifiedDecodeRequestPtr> followers;
};
using JobPtr = std::shared_ptr<Job>;

// Which queue's worker the calling thread is, so that a wait from inside a
// stage does not wait for itself.
thread_local const void* tWorkerOf = nullptr;
// The queue whose ended job's references this thread is letting go, and how many
// such releases it is inside, so a wait started from a request's destructor does
// not wait for itself.
thread_local const void* tReleasingOf = nullptr;
thread_local int tReleasingDepth = 0;

// What the queue shares with its workers and with the completions it hands out:
// it outlives the queue object until the last of them is done.
class Core : public std::enable_shared_from_this<Core> {
public:
    // A width of zero selects the default just as a negative one does.
    Core(int ioWidth, int cpuWidth, bool realTime)
        : mIOWidth(ioWidth > 0 ? ioWidth : kDefaultIOWidth),
          mCPUWidth(cpuWidth > 0 ? cpuWidth : kDefaultCPUWidth),
          mRealTime(realTime)
    {
    }

    std::int32_t Enqueue(IdentifiedDecodeRequestPtr request)
    {
        if (!request)
            return -1;
        // Asked for before locking, because this runs the request's own code.
        const DecodeIdentifier id = request->GetIdentifier();
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (mStopping)
                return -1;
            // The returned reference points into mQueued or mActive, so it holds only while the
            // lock is kept and neither container changes.
            if (const JobPtr& live = FindLiveLocked(id)) {
                live->followers.push_back(std::move(request));
                // A follower adds no job, so no worker needs waking.
                return 0;
            }
            auto job = std::make_shared<Job>();
            job->request = std::move(request);
            job->id = id;
            mQueued.push_back(std::move(job));
            StartThreadsLocked();
        }
        mWork.notify_one();
        return 0;
    }

    // A null id matches every job. Under the lock this only collects whom to tell; the requests
    // themselves are called afterwards.
    void Cancel(const DecodeIdentifier* id)
    {
        std::vector<IdentifiedDecodeRequestPtr> takenOut;
        std::vector<std::pair<IdentifiedDecodeRequestPtr, Job::Stage>> running;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            for (auto it = mQueued.begin(); it != mQueued.end();) {
                if (!id || (*it)->id == *id) {
                    takenOut.push_back(std::move((*it)->request));
                    // Followers never started, so they get a plain Cancel like the queued request
                    // they waited for.
                    for (auto& follower : (*it)->followers)
                        takenOut.push_back(std::move(follower));
                    it = mQueued.erase(it);
                } else {
                    ++it;
                }
            }
            for (const JobPtr& job : mActive) {
                if ((id && job->id != *id) || job->cancelled)
                    continue;
                job->cancelled = true;
                // The job stays in mActive, since its I/O or CPU work still has to end; the copied
                // pointer keeps the request alive for the call below.
                running.emplace_back(job->request, job->stage);
                for (auto& follower : job->followers)
                    takenOut.push_back(std::move(follower));
                job->followers.clear();
            }
        }
        // Told outside the lock: a request may enqueue or cancel again from there,
        // and its last reference may go here.
        for (const IdentifiedDecodeRequestPtr& request : takenOut)
            request->Cancel();
        takenOut.clear();
        for (const auto& [request, stage] : running) {
            if (stage == Job::Stage::kIO)
                request->CancelIO();
            else
                request->CancelDuringCPUProcessing();
        }
    }

    void WaitForRunning()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // A worker of this queue returns at once, even if other jobs are running: its own job sits
        // in mActive until its stage returns, so waiting could never end.
        if (tWorkerOf == this)
            return;
        // If a request's destructor waits here while this thread releases one ended job, own is 1
        // and mReleasing is at least 1; comparing with 0 would make the thread wait for itself.
        const int own = tReleasingOf == this ? tReleasingDepth : 0;
        mIdle.wait(lock, [&] { return mActive.empty() && mReleasing == own; });
    }

    std::size_t QueuedCount() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mQueued.size();
    }

    std::size_t RunningCount() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Counts jobs from the start of their I/O until FinishLocked removes them, including those
        // waiting in mCPUReady but not those whose followers are being told.
        return mActive.size();
    }

    void Hold(bool held)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mHeld = held;
        }
        mWork.notify_all();
    }

    void Stop()
    {
        Cancel(nullptr);
        WaitForRunning();
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStopping = true;
            // Taken out under the lock but joined outside it, because a worker needs the mutex to
            // see mStopping and leave.
            threads.swap(mThreads);
        }
        mWork.notify_all();
        for (std::thread& thread : threads) {
            // The last reference to the queue may be dropped on one of its own workers, which
            // cannot join itself. The detached thread's lambda still holds the Core, so its loop
            // can finish.
            if (thread.get_id() == std::this_thread::get_id())
                thread.detach();
            else
                thread.join();
        }
    }

private:
    const JobPtr& FindLiveLocked(const DecodeIdentifier& id) const
    {
        static const JobPtr kNone;
        for (const JobPtr& job : mQueued)
            if (job->id == id)
                return job;
        // Cancelled jobs are passed over, so a fresh request for the same identifier gets a job of
        // its own.
        for (const JobPtr& job : mActive)
            if (job->id == id && !job->cancelled)
                return job;
        return kNone;
    }

    void StartThreadsLocked()
    {
        if (!mThreads.empty())
            return;
        // Each thread holds a reference to the Core, whose mThreads holds the threads. Stop has to
        // end them, or the Core would never be freed.
        std::shared_ptr<Core> self = shared_from_this();
        for (int i = 0; i < mCPUWidth; ++i)
            mThreads.emplace_back([self] { self->Work(); });
    }

    void Work()
    {
        tWorkerOf = this;
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            // Checked under the lock, so work added before the wait begins is not missed.
            mWork.wait(lock, [&] { return mStopping || CanRunCPULocked() || CanStartIOLocked(); });
            // Decoding goes before new I/O, so finished reads are used up before more are started.
            // It is also tested before mStopping, so ready jobs are drained before a worker
            // leaves.
            if (CanRunCPULocked()) {
                JobPtr job = std::move(mCPUReady.front());
                mCPUReady.pop_front();
                job->stage = Job::Stage::kCPU;
                ++mInCPU;
                IdentifiedDecodeRequestPtr request = job->request;
                lock.unlock();
                std::int32_t result;
                try {
                    result = request->DoCPUProcessing();
                } catch (...) {
                    // An exception leaving a thread's function would end the process; it becomes a
                    // failed result, which the followers are told.
                    result = -1;
                }
                request.reset();
                lock.lock();
                --mInCPU;
                FinishLocked(job, result, lock);
            } else if (CanStartIOLocked()) {
                JobPtr job;
                if (mRealTime) {
                    // With A, B, C queued, C starts first; if D then arrives, it goes ahead of B.
                    job = std::move(mQueued.back());
                    mQueued.pop_back();
                } else {
                    job = std::move(mQueued.front());
                    mQueued.pop_front();
                }
                job->stage = Job::Stage::kIO;
                // The slot is held until AfterIOLocked, not just while InitiateIO runs, so reads
                // still awaiting their completion count against mIOWidth.
                ++mInIO;
                mActive.push_back(job);
                IdentifiedDecodeRequestPtr request = job->request;
                lock.unlock();
                StartIO(job, std::move(request));
                lock.lock();
            } else if (mStopping) {
                return;
            }
        }
    }

    bool CanRunCPULocked() const { return !mCPUReady.empty() && mInCPU < mCPUWidth; }
    bool CanStartIOLocked() const { return !mHeld && !mStopping && !mQueued.empty() && mInIO < mIOWidth; }

    // Takes the worker's reference to the request and lets it go before the job
    // can end, so a waiter that sees the queue idle sees no reference of ours.
    void StartIO(const JobPtr& job, IdentifiedDecodeRequestPtr request)
    {
        std::weak_ptr<Core> weak = weak_from_this();
        // The weak pointer lets a late completion find the Core gone and do nothing, rather than
        // keep it alive.
        DecodeRequest::IOCompletion completion = [weak, job](std::int32_t result) {
            if (std::shared_ptr<Core> core = weak.lock())
                core->OnCompletion(job, result);
        };
        std::int32_t answer;
        try {
            answer = request->InitiateIO(std::move(completion));
        } catch (...) {
            answer = -1;
        }
        request.reset();
        std::unique_lock<std::mutex> lock(mMutex);
        job->ioReturned = true;
        job->ioAnswer = answer;
        // No completion is awaited in this case, so the job moves on with result 0.
        if (answer == DecodeRequest::kServedWithoutIO)
            AfterIOLocked(job, 0, lock);
        else if (answer != 0)
            AfterIOLocked(job, answer, lock);
        else if (job->completed)
            AfterIOLocked(job, job->completion, lock);
    }

    void OnCompletion(const JobPtr& job, std::int32_t result)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // A second completion, or one after InitiateIO answered that none follows,
        // changes nothing.
        if (job->completed || (job->ioReturned && job->ioAnswer != 0) || job->stage != Job::Stage::kIO)
            return;
        job->completed = true;
        job->completion = result;
        if (job->ioReturned)
            AfterIOLocked(job, result, lock);
    }

    void AfterIOLocked(const JobPtr& job, std::int32_t result, std::unique_lock<std::mutex>& lock)
    {
        // Lets a job leave the I/O stage once, so mInIO is lowered once per job.
        if (job->stage != Job::Stage::kIO)
            return;
        --mInIO;
        // The freed slot may let a queued job start; the later notify is for the CPU work this job
        // brings.
        mWork.notify_one();
        if (result < 0) {
            FinishLocked(job, result, lock);
            return;
        }
        job->stage = Job::Stage::kCPUReady;
        mCPUReady.push_back(job);
        mWork.notify_one();
    }

    // Ends the job; its followers are told and every reference the queue held is
    // let go outside the lock, which is taken again before this returns.
    void FinishLocked(const JobPtr& job, std::int32_t result, std::unique_lock<std::mutex>& lock)
    {
        job->stage = Job::Stage::kDone;
        mActive.erase(std::remove(mActive.begin(), mActive.end(), job), mActive.end());
        IdentifiedDecodeRequestPtr request = std::move(job->request);
        std::vector<IdentifiedDecodeRequestPtr> followers = std::move(job->followers);
        job->followers.clear();
        // Raised in the same locked span that empties mActive, so a waiter cannot take the queue
        // for idle while references are still being dropped.
        ++mReleasing;
        const void* const outerOf = tReleasingOf;
        const int outerDepth = tReleasingDepth;
        // Releases can nest when a follower or destructor ends another job on this thread: within
        // the same queue the depth goes from 1 to 2, for another queue it starts at 1. The outer
        // values are put back afterwards.
        tReleasingDepth = outerOf == this ? outerDepth + 1 : 1;
        tReleasingOf = this;
        lock.unlock();
        for (const IdentifiedDecodeRequestPtr& follower : followers) {
            try {
                follower->PreviouslyCompletedRequestWithSameIdentifier(*request, result);
            } catch (...) {
                // The follower's answer changes nothing here.
            }
        }
        followers.clear();
        // Letting the request go may destroy the completion that called in here, and with it the
        // JobPtr that job refers to, so job is not used after this.
        request.reset();
        tReleasingOf = outerOf;
        tReleasingDepth = outerDepth;
        lock.lock();
        --mReleasing;
        if (mActive.empty() && mReleasing == 0)
            mIdle.notify_all();
        mWork.notify_all();
    }

    const int mIOWidth;
    const int mCPUWidth;
    const bool mRealTime;
    mutable std::mutex mMutex;
    std::condition_variable mWork;
    std::condition_variable mIdle;
    std::deque<JobPtr> mQueued;
    std::deque<JobPtr> mCPUReady;
    // Jobs from the start of I/O to their end; those in mCPUReady are listed here too.
    std::vector<JobPtr> mActive;
    int mInIO = 0;
    int mInCPU = 0;
    int mReleasing = 0;  // jobs that have ended and whose references are being let go
    bool mHeld = false;
    bool mStopping = false;
    std::vector<std::thread> mThreads;
};

class WorkingDecodeQueue : public IdentifiedDecodeQueue {
public:
    WorkingDecodeQueue(brellcore::threads::ExecutorPtr executor, std::int32_t ioWidth, std::int32_t cpuWidth,
                       bool realTime)
        : mExecutor(std::move(executor)), mCore(std::make_shared<Core>(ioWidth, cpuWidth, realTime))
    {
        ++sLiveQueues;
    }

    ~WorkingDecodeQueue() override
    {
        // Needed here because the running workers hold the Core, so dropping mCore alone would not
        // end them.
        mCore->Stop();
        --sLiveQueues;
    }

    std::int32_t Enqueue(IdentifiedDecodeRequestPtr request) override { return mCore->Enqueue(std::move(request)); }
    std::int32_t CancelRequest(const DecodeIdentifier& identifier) override
    {
        mCore->Cancel(&identifier);
        return 0;
    }
    std::size_t QueuedCount() const override { return mCore->QueuedCount(); }
    void CancelQueued() override { mCore->Cancel(nullptr); }
    void WaitForRunning() override { mCore->WaitForRunning(); }
    std::size_t RunningCount() const override { return mCore->RunningCount(); }
    void Hold(bool held) override { mCore->Hold(held); }

private:
    brellcore::threads::ExecutorPtr mExecutor;
    std::shared_ptr<Core> mCore;
};

}  // namespace

IdentifiedDecodeQueue::~IdentifiedDecodeQueue() = default;

IdentifiedDecodeQueuePtr CreateIdentifiedDecodeQueue(brellcore::threads::ExecutorPtr executor, std::int32_t ioWidth,
                                                     std::int32_t cpuWidth, bool realTime)
{
    return std::make_shared<WorkingDecodeQueue>(std::move(executor), ioWidth, cpuWidth, realTime);
}

std::size_t LiveDecodeQueueCount() { return sLiveQueues.load(); }

}  // namespace TVL
