/*
 * Checks the thread-pool executor and the sub-executors that run on a parent with a limited width.
 * Tasks are posted and then awaited with Flush, with a promise or by releasing the last reference,
 * and counters show how many ran and in what order. Gates and short sleeps hold tasks back to
 * bring about the awkward cases, such as an executor dropped or flushed from inside its own task.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "brellcore/threads/AsyncThreadedExecutor.h"
#include "brellcore/threads/Gate.h"

using brellcore::threads::CreateIOBoundExecutor;
using brellcore::threads::CreateSubExecutor;
using brellcore::threads::ExecutorPtr;
using brellcore::threads::Gate;

namespace {

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

TEST(Executor, SerialSubExecutorRunsOneAtATimeInOrder)
{
    // The parent has four threads, so running in order and one at a time must come from the
    // sub-executor's width of 1.
    ExecutorPtr pool = CreateIOBoundExecutor(4);
    ExecutorPtr serial = CreateSubExecutor(pool, 1);
    ASSERT_EQ(serial->Width(), 1);

    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> active{0};
    std::atomic<int> maxActive{0};
    // Unrelated work on the parent must not let serial tasks overlap.
    for (int i = 0; i < 20; ++i)
        pool->Post([] { SleepMs(1); });
    for (int i = 0; i < 200; ++i) {
        serial->Post([&, i] {
            const int now = ++active;
            int seen = maxActive.load();
            while (now > seen && !maxActive.compare_exchange_weak(seen, now)) {
            }
            // Tasks 0, 50, 100 and 150 linger, which gives a following task time to overtake or
            // overlap if that were possible.
            if (i % 50 == 0)
                SleepMs(5);
            {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(i);
            }
            --active;
        });
    }
    serial->Flush();
    // Flush has waited for all the serial tasks, so the list can be read without the mutex.
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(maxActive.load(), 1);
}

// A serial executor with a long queue runs its tasks back to back, yet gives
// the parent's thread back now and then: another executor on a parent of one
// thread gets its turn before the long queue has run out.
TEST(Executor, LongSerialQueueLeavesTheParentToOthers)
{
    ExecutorPtr pool = CreateIOBoundExecutor(1);
    ExecutorPtr busy = CreateSubExecutor(pool, 1);
    ExecutorPtr other = CreateSubExecutor(pool, 1);
    std::atomic<int> ran{0};
    // Stays at -1 if the other task never runs, which the check for at least 0 would catch.
    std::atomic<int> ranWhenOtherCame{-1};
    Gate started(false);
    // Holds the only pool thread until everything is posted. Without it the thousand tasks could
    // finish before the other executor had anything queued.
    busy->Post([&] { started.PassThrough(-1); });
    for (int i = 0; i < 1000; ++i)
        busy->Post([&] { ++ran; });
    other->Post([&] { ranWhenOtherCame = ran.load(); });
    started.Open();
    busy->Flush();
    other->Flush();
    EXPECT_EQ(ran.load(), 1000);
    ASSERT_GE(ranWhenOtherCame.load(), 0);
    EXPECT_LT(ranWhenOtherCame.load(), 1000);
}

TEST(Executor, FlushWaitsForQueuedAndRunningTasks)
{
    for (int width : {0, 1, 3}) {
        ExecutorPtr pool = CreateIOBoundExecutor(3);
        // Width 0 stands for the pool itself, so both kinds of executor go through the same
        // checks.
        ExecutorPtr executor = width == 0 ? pool : CreateSubExecutor(pool, width);
        std::atomic<int> done{0};
        for (int i = 0; i < 12; ++i)
            executor->Post([&] {
                // The sleep makes a Flush that returned too early see fewer than 12 finished
                // tasks.
                SleepMs(10);
                ++done;
            });
        executor->Flush();
        EXPECT_EQ(done.load(), 12) << "width " << width;
        executor->Flush();  // nothing queued: returns at once
    }
}

TEST(Executor, ReleasingTheLastReferenceRunsEveryQueuedTask)
{
    // Declared outside the block because tasks still write to it while the executors are being
    // released.
    std::atomic<int> done{0};
    {
        ExecutorPtr pool = CreateIOBoundExecutor(1);
        ExecutorPtr serial = CreateSubExecutor(pool, 1);
        for (int i = 0; i < 50; ++i)
            serial->Post([&] { ++done; });
        pool->Post([&] { ++done; });
    }
    // Read straight after the block with no Flush, so releasing the executors must itself have
    // waited for the 50 serial tasks and the one on the pool.
    EXPECT_EQ(done.load(), 51);
}

TEST(Executor, LastReferenceMayBeDroppedInsideItsOwnTask)
{
    for (bool sub : {false, true}) {
        std::promise<void> finished;
        std::atomic<int> later{0};
        Gate start(false);
        {
            ExecutorPtr pool = CreateIOBoundExecutor(2);
            ExecutorPtr executor = sub ? CreateSubExecutor(pool, 1) : pool;
            // The task reaches the executor through this shared holder and can therefore empty the
            // test's last handle.
            auto holder = std::make_shared<ExecutorPtr>(executor);
            executor->Post([holder, &start, &finished] {
                start.PassThrough(-1);
                holder->reset();
                finished.set_value();
            });
            // A task queued behind still runs after the owner let go.
            executor->Post([&later] { ++later; });
            pool.reset();
            executor.reset();
            // Opened only after the other handles are gone, so the reset inside the task is the
            // one that drops the last reference.
            start.Open();
        }
        // The time limit turns a deadlock into a failed test instead of a hang.
        ASSERT_EQ(finished.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
        // There is no executor left to flush, so the later task is awaited by polling for about
        // five seconds.
        for (int i = 0; i < 1000 && later.load() == 0; ++i)
            SleepMs(5);
        EXPECT_EQ(later.load(), 1) << (sub ? "sub-executor" : "pool");
    }
}

TEST(Executor, FlushFromInsideATaskDoesNotWaitForItself)
{
    ExecutorPtr pool = CreateIOBoundExecutor(1);
    ExecutorPtr serial = CreateSubExecutor(pool, 1);
    std::vector<int> order;
    std::promise<void> done;
    serial->Post([&] {
        serial->Post([&] { order.push_back(2); });
        // Runs the task queued just above before it returns, although the current task is still
        // active; hence 2 comes before 1.
        serial->Flush();
        order.push_back(1);
        // The pool's single thread is busy with this very task, so a flush that waited for it
        // would never return.
        pool->Flush();
        done.set_value();
    });
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    serial->Flush();
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST(Executor, ThrowingTaskLeavesTheWorkerRunning)
{
    ExecutorPtr pool = CreateIOBoundExecutor(1);
    std::atomic<bool> ran{false};
    pool->Post([] { throw std::runtime_error("task failed"); });
    // With one worker, this task can run only if the thread survived the exception before it.
    pool->Post([&] { ran = true; });
    pool->Flush();
    EXPECT_TRUE(ran.load());
}

TEST(Executor, SubExecutorRefusesBadArguments)
{
    EXPECT_THROW(CreateSubExecutor(nullptr, 1), std::invalid_argument);
    EXPECT_THROW(CreateSubExecutor(CreateIOBoundExecutor(1), 0), std::invalid_argument);
}

// Flushes from several threads while tasks keep posting more: every task runs
// once, none is dropped, and each flush returns.
TEST(ExecutorConcurrent, FlushWhilePostingRunsEveryTask)
{
    for (int width : {1, 3}) {
        ExecutorPtr pool = CreateIOBoundExecutor(4);
        ExecutorPtr serial = CreateSubExecutor(pool, width);
        std::atomic<int> ran{0};
        constexpr int kPosters = 4, kTasks = 200;
        std::vector<std::thread> posters;
        for (int p = 0; p < kPosters; ++p) {
            posters.emplace_back([&] {
                for (int i = 0; i < kTasks; ++i) {
                    serial->Post([&, serial] {
                        ++ran;
                        // How often this is true depends on the interleaving, so the total is at
                        // least 800 but not fixed. The extra tasks post nothing further, so the
                        // work comes to an end.
                        if (ran.load() % 7 == 0)
                            serial->Post([&] { ++ran; });
                    });
                    // Each poster flushes four times, at 0, 50, 100 and 150, while the others go
                    // on posting.
                    if (i % 50 == 0)
                        serial->Flush();
                }
            });
        }
        for (auto& poster : posters)
            poster.join();
        serial->Flush();
        // The posters have ended and the flush also covers tasks posted by tasks, so the count
        // must not change any more, even after both executors are released.
        const int afterFlush = ran.load();
        EXPECT_GE(afterFlush, kPosters * kTasks);
        pool->Flush();
        serial.reset();
        pool.reset();
        EXPECT_EQ(ran.load(), afterFlush);
    }
}
