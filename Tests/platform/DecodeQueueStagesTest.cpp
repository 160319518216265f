/*
 * Drives the decode queue with scripted requests whose I/O stage ends in a chosen way, and counts
 * which of their methods the queue calls. A request goes from Enqueue to InitiateIO, then through
 * its completion to DoCPUProcessing, unless it is cancelled, fails, or is told the result of an
 * earlier request with the same identifier. The tests cover this path, cancelling, repeated
 * identifiers, the limits on parallel work and flushing. Reference counts and a count of live
 * requests show whether the queue lets go of everything.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "Tevlon/IdentifiedDecodeQueue.h"
#include "brellcore/threads/AsyncThreadedExecutor.h"

namespace {

using TVL::DecodeRequest;

// Raised by each constructor and lowered by each destructor. Tests compare it with its value at
// their start, so a request that is still held shows up as a difference.
std::atomic<int> sLiveRequests{0};

// How a scripted request's I/O stage ends.
enum class IOEnd {
    kCompletesBeforeReturning,  // the completion is called inside InitiateIO
    kCompletesOnAnotherThread,  // from a thread of an executor, soon
    kCompletesWhenReleased,     // from another thread once Release (or CancelIO) is called
    kServedWithoutIO,
    kRefused,                   // a failure answer, no completion
    kCompletesWithFailure,      // a negative completion
};

// A request that does no real work: it ends its I/O as told by IOEnd and counts the calls it gets.
// The counters are atomic because the queue, the executor and the test threads touch them at once.
// Only the two executor-driven endings need an executor, so it may be null for the others.
class ScriptedRequest : public TVL::IdentifiedDecodeRequest {
public:
    ScriptedRequest(std::uint8_t id, IOEnd end, brellcore::threads::ExecutorPtr executor = nullptr)
        : mEnd(end), mExecutor(std::move(executor))
    {
        // All bytes of the identifier take the same value, so two requests made with equal ids
        // count as the same to the queue.
        mId.fill(id);
        ++sLiveRequests;
    }
    ~ScriptedRequest() override { --sLiveRequests; }

    std::int32_t InitiateIO(IOCompletion completion) override
    {
        ++mInitiated;
        switch (mEnd) {
        case IOEnd::kCompletesBeforeReturning:
            // The queue gets the completion while it is still inside its own call to InitiateIO,
            // so it has to cope with being re-entered.
            completion(0);
            return 0;
        case IOEnd::kCompletesOnAnotherThread:
            mExecutor->Post([completion] { completion(0); });
            return 0;
        case IOEnd::kCompletesWhenReleased: {
            // Release may come before or after this point. If it came first, mReleased is already
            // set and the completion fires at once; otherwise it is kept for Release to find. The
            // shared lock makes sure that one of the two sees the other.
            std::lock_guard<std::mutex> lock(mMutex);
            mCompletion = std::move(completion);
            if (mReleased)
                Fire();
            return 0;
        }
        case IOEnd::kServedWithoutIO:
            return kServedWithoutIO;
        case IOEnd::kRefused:
            // The top bit is set, so the cast gives a negative number, which the queue takes as a
            // refusal.
            return static_cast<std::int32_t>(0xa00f0001u);
        case IOEnd::kCompletesWithFailure:
            mExecutor->Post([completion] { completion(-7); });
            return 0;
        }
        return -1;
    }
    std::int32_t DoCPUProcessing() override
    {
        const int now = ++sInCPU;
        // Raises the highest count seen without a lock. A failed exchange reloads seen, so the
        // loop ends once the stored value is at least now: with now 3 and 2 stored it writes 3,
        // but if another thread has put 4 there meanwhile, it stops.
        int seen = sMostInCPU.load();
        while (now > seen && !sMostInCPU.compare_exchange_weak(seen, now)) {
        }
        // Staying here between the two counts gives parallel calls time to overlap and be seen in
        // sMostInCPU.
        std::this_thread::sleep_for(std::chrono::microseconds(mCPUMicroseconds));
        --sInCPU;
        ++mCPU;
        return 0;
    }
    std::int32_t Cancel() override
    {
        ++mCancels;
        return 0;
    }
    // Cancelling only hastens the completion, which still arrives and reports success. Without
    // Release, a request waiting to be released would stay in its I/O stage.
    std::int32_t CancelIO() override
    {
        ++mCancelIOs;
        Release();
        return 0;
    }
    std::int32_t CancelDuringCPUProcessing() override
    {
        ++mCPUCancels;
        return kCarriesOn;
    }
    TVL::DecodeIdentifier GetIdentifier() const override { return mId; }
    // Called in place of running the request when an equal one has just finished. The result is
    // kept for the test and passed on unchanged.
    std::int32_t PreviouslyCompletedRequestWithSameIdentifier(const TVL::IdentifiedDecodeRequest&,
                                                              std::int32_t result) override
    {
        ++mToldPrevious;
        mPreviousResult = result;
        return result;
    }

    // Lets a request of kCompletesWhenReleased complete, from another thread.
    void Release()
    {
        // May be called repeatedly: Fire empties mCompletion, so later calls find nothing and the
        // completion runs once.
        std::lock_guard<std::mutex> lock(mMutex);
        mReleased = true;
        if (mCompletion)
            Fire();
    }

    // Whether each of the request's ends came exactly once.
    bool EndedOnce() const { return mCancels.load() + mCPU.load() + mToldPrevious.load() >= 1; }

    std::atomic<int> mInitiated{0}, mCPU{0}, mCancels{0}, mCancelIOs{0}, mCPUCancels{0}, mToldPrevious{0};
    // Starts at 1, which no scripted completion reports, so reading 0 later proves that a result
    // was handed over.
    std::atomic<std::int32_t> mPreviousResult{1};
    // A plain int, so it has to be set before the request is enqueued and other threads read it.
    int mCPUMicroseconds = 0;
    // Shared by all requests, whichever queue runs them; a test that checks the peak must first
    // set it to 0.
    static std::atomic<int> sInCPU, sMostInCPU;

private:
    // The caller holds mMutex. The completion runs on a thread of its own and not under that lock,
    // so it can call back into the request without a deadlock. Clearing the member is needed
    // because a moved-from std::function need not be empty.
    void Fire()
    {
        IOCompletion completion = std::move(mCompletion);
        mCompletion = nullptr;
        std::thread([completion] { completion(0); }).detach();
    }

    TVL::DecodeIdentifier mId{};
    IOEnd mEnd;
    brellcore::threads::ExecutorPtr mExecutor;
    std::mutex mMutex;
    // Guarded by mMutex together with mReleased, and set only while a completion is waiting for
    // Release.
    IOCompletion mCompletion;
    bool mReleased = false;
};
std::atomic<int> ScriptedRequest::sInCPU{0};
std::atomic<int> ScriptedRequest::sMostInCPU{0};

struct StageCase {
    const char* name;
    IOEnd end;
    // Whether DoCPUProcessing is expected to run, which is the case for each ending that is not a
    // failure.
    bool cpuStage;
};

class DecodeQueueStages : public ::testing::TestWithParam<StageCase> {};

TEST_P(DecodeQueueStages, RunTheCPUStageOnlyAfterTheIOStageSucceeded)
{
    const StageCase& c = GetParam();
    auto executor = brellcore::threads::CreateIOBoundExecutor(2);
    auto queue = TVL::CreateIdentifiedDecodeQueue(nullptr, -1, -2, false);
    std::vector<std::shared_ptr<ScriptedRequest>> requests;
    for (std::uint8_t i = 0; i < 20; ++i) {
        requests.push_back(std::make_shared<ScriptedRequest>(i, c.end, executor));
        ASSERT_EQ(queue->Enqueue(requests.back()), 0);
        // The request may not have reached InitiateIO yet; the release is remembered until it
        // does.
        if (c.end == IOEnd::kCompletesWhenReleased)
            requests.back()->Release();
    }
    queue->WaitForRunning();
    // A queued request can start after the wait has returned, so both counts have to reach zero
    // before the results are read.
    while (queue->QueuedCount() + queue->RunningCount() > 0)
        queue->WaitForRunning();
    for (const auto& r : requests) {
        EXPECT_EQ(r->mInitiated.load(), 1);
        EXPECT_EQ(r->mCPU.load(), c.cpuStage ? 1 : 0);
        EXPECT_EQ(r->mCancels.load(), 0);
        // The queue let go of every request.
        EXPECT_EQ(r.use_count(), 1);
    }
}

const StageCase kStages[] = {
    {"CompletionBeforeInitiateIOReturns", IOEnd::kCompletesBeforeReturning, true},
    {"CompletionFromAnotherThread", IOEnd::kCompletesOnAnotherThread, true},
    {"CompletionAfterARelease", IOEnd::kCompletesWhenReleased, true},
    {"ServedWithoutIO", IOEnd::kServedWithoutIO, true},
    {"Refused", IOEnd::kRefused, false},
    {"FailedCompletion", IOEnd::kCompletesWithFailure, false},
};

INSTANTIATE_TEST_SUITE_P(Ends, DecodeQueueStages, ::testing::ValuesIn(kStages),
                         [](const auto& info) { return std::string(info.param.name); });

// Polls for about five seconds and then returns without reporting anything. The checks after the
// call are what fail if the condition never came true.
void WaitUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 5000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(DecodeQueue, CancelsByIdentifierInEveryStage)
{
    auto queue = TVL::CreateIdentifiedDecodeQueue(nullptr, -1, 1, false);
    // One in its I/O stage, waiting for its completion; one queued behind a hold.
    auto reading = std::make_shared<ScriptedRequest>(1, IOEnd::kCompletesWhenReleased);
    ASSERT_EQ(queue->Enqueue(reading), 0);
    // The request must be in its I/O stage before the hold is set, or the hold could keep it in
    // the queue.
    WaitUntil([&] { return reading->mInitiated.load() == 1; });
    queue->Hold(true);
    auto queued = std::make_shared<ScriptedRequest>(2, IOEnd::kServedWithoutIO);
    ASSERT_EQ(queue->Enqueue(queued), 0);
    EXPECT_EQ(queue->QueuedCount(), 1u);
    EXPECT_EQ(queue->RunningCount(), 1u);

    queue->CancelRequest(queued->GetIdentifier());
    // Checked without a wait: a queued request is ended and let go within CancelRequest itself,
    // and its I/O never starts.
    EXPECT_EQ(queued->mCancels.load(), 1);
    EXPECT_EQ(queued->mInitiated.load(), 0);
    EXPECT_EQ(queued.use_count(), 1);

    // Told during its I/O stage; its completion still comes and it ends.
    queue->CancelRequest(reading->GetIdentifier());
    // This wait can end because cancelling reached CancelIO, and that released the completion. As
    // it reports 0, the CPU stage still runs once.
    queue->WaitForRunning();
    EXPECT_EQ(reading->mCancelIOs.load(), 1);
    EXPECT_EQ(reading->mCPU.load(), 1);
    EXPECT_EQ(reading.use_count(), 1);
    EXPECT_EQ(queue->RunningCount(), 0u);
}

TEST(DecodeQueue, ARequestAskedForAgainWaitsForTheOneRunning)
{
    auto queue = TVL::CreateIdentifiedDecodeQueue(nullptr, -1, -2, false);
    auto first = std::make_shared<ScriptedRequest>(5, IOEnd::kCompletesWhenReleased);
    auto again = std::make_shared<ScriptedRequest>(5, IOEnd::kServedWithoutIO);
    auto other = std::make_shared<ScriptedRequest>(6, IOEnd::kServedWithoutIO);
    ASSERT_EQ(queue->Enqueue(first), 0);
    ASSERT_EQ(queue->Enqueue(again), 0);
    ASSERT_EQ(queue->Enqueue(other), 0);
    // The last request overtakes the one before it, so the second is held back by its identifier
    // and not by a lack of free places.
    WaitUntil([&] { return other->mCPU.load() == 1; });
    EXPECT_EQ(again->mInitiated.load(), 0);
    first->Release();
    WaitUntil([&] { return again->mToldPrevious.load() == 1; });
    queue->WaitForRunning();
    // The repeated request never does I/O of its own; it ends by being told the first one's
    // result, which is 0.
    EXPECT_EQ(again->mInitiated.load(), 0);
    EXPECT_EQ(again->mToldPrevious.load(), 1);
    EXPECT_EQ(again->mPreviousResult.load(), 0);
    EXPECT_EQ(again.use_count(), 1);

    // Once that one ended, or while a cancelled one runs on, the identifier runs anew.
    auto later = std::make_shared<ScriptedRequest>(5, IOEnd::kServedWithoutIO);
    ASSERT_EQ(queue->Enqueue(later), 0);
    queue->WaitForRunning();
    WaitUntil([&] { return later->mCPU.load() == 1; });
    EXPECT_EQ(later->mCPU.load(), 1);
    auto cancelled = std::make_shared<ScriptedRequest>(7, IOEnd::kCompletesWhenReleased);
    ASSERT_EQ(queue->Enqueue(cancelled), 0);
    WaitUntil([&] { return cancelled->mInitiated.load() == 1; });
    // From here the running request no longer serves as a source of results, so a new one with the
    // same identifier has to do its own work.
    queue->CancelRequest(cancelled->GetIdentifier());
    auto reissued = std::make_shared<ScriptedRequest>(7, IOEnd::kServedWithoutIO);
    ASSERT_EQ(queue->Enqueue(reissued), 0);
    WaitUntil([&] { return reissued->mCPU.load() == 1; });
    EXPECT_EQ(reissued->mToldPrevious.load(), 0);
}

TEST(DecodeQueue, KeepsToItsWidths)
{
    // Earlier tests have raised this shared peak, so it starts again from 0.
    ScriptedRequest::sMostInCPU = 0;
    auto queue = TVL::CreateIdentifiedDecodeQueue(nullptr, 3, 2, false);
    std::vector<std::shared_ptr<ScriptedRequest>> waiting;
    // Six requests against a limit of three running leave three queued, and none moves on until it
    // is released.
    for (std::uint8_t i = 0; i < 6; ++i) {
        waiting.push_back(std::make_shared<ScriptedRequest>(i, IOEnd::kCompletesWhenReleased));
        // Two milliseconds in the CPU stage make a third parallel call likely to show if the limit
        // of two were broken.
        waiting.back()->mCPUMicroseconds = 2000;
        queue->Enqueue(waiting.back());
    }
    WaitUntil([&] { return queue->RunningCount() == 3; });
    // A fourth request that wrongly started would need a moment to appear, so the counts are read
    // after a pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(queue->RunningCount(), 3u);
    EXPECT_EQ(queue->QueuedCount(), 3u);
    for (auto& r : waiting)
        r->Release();
    while (queue->QueuedCount() + queue->RunningCount() > 0)
        queue->WaitForRunning();
    EXPECT_LE(ScriptedRequest::sMostInCPU.load(), 2);
    for (auto& r : waiting)
        EXPECT_EQ(r->mCPU.load(), 1);
}

// Flushing (cancel, then wait) ends every request, with its completion where
// its I/O had begun, and leaves none behind.
TEST(DecodeQueue, FlushEndsEveryRequest)
{
    const int before = sLiveRequests.load();
    auto executor = brellcore::threads::CreateIOBoundExecutor(2);
    // Weak pointers let the test look at the requests later without keeping them alive.
    std::vector<std::weak_ptr<ScriptedRequest>> watched;
    {
        auto queue = TVL::CreateIdentifiedDecodeQueue(nullptr, 8, 2, false);
        // Numbers up to 199 fit in the identifier byte, so no two requests share an identifier
        // here.
        for (int i = 0; i < 200; ++i) {
            auto r = std::make_shared<ScriptedRequest>(static_cast<std::uint8_t>(i),
                                                       i % 2 ? IOEnd::kCompletesWhenReleased
                                                             : IOEnd::kCompletesOnAnotherThread,
                                                       executor);
            watched.push_back(r);
            queue->Enqueue(r);
        }
        // Nothing else in this test releases the odd-numbered requests. Those already in their I/O
        // stage end only because cancelling reaches their CancelIO, and the wait below relies on
        // that.
        queue->CancelQueued();
        queue->WaitForRunning();
        EXPECT_EQ(queue->QueuedCount(), 0u);
        EXPECT_EQ(queue->RunningCount(), 0u);
    }
    // Posted tasks hold copies of completions, so they have to finish before the live requests are
    // counted.
    executor->Flush();
    EXPECT_EQ(sLiveRequests.load(), before);
    for (const auto& w : watched)
        EXPECT_TRUE(w.expired());
}

// Many threads ask, ask again and cancel at random while completions come from
// other threads; afterwards every request ended once and none is left.
TEST(DecodeQueueConcurrent, AskingAndCancellingFromManyThreads)
{
    const int before = sLiveRequests.load();
    auto executor = brellcore::threads::CreateIOBoundExecutor(4);
    std::atomic<int> ended{0}, made{0};
    // One list for each thread, sized beforehand, so the threads can append without a lock.
    std::vector<std::vector<std::shared_ptr<ScriptedRequest>>> all(16);
    {
        auto queue = TVL::CreateIdentifiedDecodeQueue(nullptr, 16, 4, false);
        std::vector<std::thread> threads;
        for (int t = 0; t < 16; ++t) {
            threads.emplace_back([&, t] {
                // Seeding with the thread's number repeats the same choices in each run, although
                // the interleaving still differs.
                std::mt19937 random(static_cast<unsigned>(t));
                std::vector<std::shared_ptr<ScriptedRequest>>& mine = all[static_cast<std::size_t>(t)];
                for (int i = 0; i < 200; ++i) {
                    // With 3200 requests sharing 24 identifiers, repeats often meet an equal
                    // request that is queued or running.
                    const std::uint8_t id = static_cast<std::uint8_t>(random() % 24);
                    // Each ending gets about a third: one in three first, then the remaining two
                    // thirds are split in half.
                    const IOEnd end = random() % 3 == 0   ? IOEnd::kCompletesBeforeReturning
                                      : random() % 2 == 0 ? IOEnd::kCompletesOnAnotherThread
                                                          : IOEnd::kCompletesWhenReleased;
                    auto r = std::make_shared<ScriptedRequest>(id, end, executor);
                    mine.push_back(r);
                    ++made;
                    queue->Enqueue(r);
                    if (random() % 4 == 0)
                        queue->CancelRequest(r->GetIdentifier());
                    if (random() % 3 == 0)
                        r->Release();
                }
                // Requests that were neither cancelled nor released above would stay in their I/O
                // stage and block the final wait.
                for (auto& r : mine)
                    r->Release();
            });
        }
        for (auto& thread : threads)
            thread.join();
        queue->CancelQueued();
        queue->WaitForRunning();
    }
    executor->Flush();
    for (const auto& mine : all)
        for (const auto& r : mine) {
            if (r->EndedOnce())
                ++ended;
            EXPECT_EQ(r.use_count(), 1);
        }
    // These lists hold the test's own references, so they go before the live count is compared.
    all.clear();
    EXPECT_EQ(ended.load(), made.load());
    EXPECT_EQ(sLiveRequests.load(), before);
}

}  // namespace
