/*
 * Checks the recursive mutex, thread identifiers and trace levels. The mutex is taken twice by
 * each worker to show that its owner can re-enter and that other threads stay out. Trace levels,
 * the sink and the change counter are shared by the whole process, so the trace test resets the
 * levels and removes its sink before it ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "brellcore/debug/Trace.h"
#include "brellcore/threads/RecursiveMutex.h"
#include "brellcore/threads/ThreadID.h"

using namespace brellcore;

TEST(RecursiveMutex, ReentersOnTheOwnerAndExcludesOthers)
{
    threads::RecursiveMutex mutex;
    EXPECT_EQ(mutex.HolderLabel(), nullptr);
    int shared = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                threads::RecursiveMutexLock outer(mutex, "IndexTable::Refresh");
                // The holder label stays that of the outermost lock and is null again once no
                // thread holds the mutex.
                threads::RecursiveMutexLock inner(mutex, "IndexTable::GetDuration");
                EXPECT_STREQ(mutex.HolderLabel(), "IndexTable::Refresh");
                // The counter is a plain int, so 4 threads times 1000 rounds gives 4000 reliably
                // only if the lock excludes the other threads.
                ++shared;
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(shared, 4000);
    EXPECT_EQ(mutex.HolderLabel(), nullptr);
}

TEST(ThreadID, DiffersBetweenThreadsAndStaysPerThread)
{
    const std::uint64_t mine = threads::GetCurrentThreadID();
    EXPECT_EQ(threads::GetCurrentThreadID(), mine);
    std::uint64_t other = mine;
    // The join finishes before the value is compared, so the write from the other thread is
    // visible.
    std::thread([&] { other = threads::GetCurrentThreadID(); }).join();
    EXPECT_NE(other, mine);
}

TEST(Trace, LevelsGateLinesAndEveryChangeMovesTheCount)
{
    debug::ResetTraceLevels();
    std::vector<std::string> lines;
    debug::SetTraceSink([&](const std::string& line) { lines.push_back(line); });
    const std::uint32_t start = debug::TraceChangeCount();
    EXPECT_FALSE(debug::TraceEnabled("Vexilo", 1, true));
    debug::SetTraceLevel("Vexilo", 5);
    EXPECT_NE(debug::TraceChangeCount(), start);
    EXPECT_TRUE(debug::TraceEnabled("Vexilo", 5, true));
    EXPECT_FALSE(debug::TraceEnabled("Vexilo", 6, true));
    // Levels belong to the exact name: setting "Vexilo" does not enable "Vexilo.IndexTable".
    EXPECT_FALSE(debug::TraceEnabled("Vexilo.IndexTable", 1, true));
    debug::Trace("line\n");
    EXPECT_EQ(lines, std::vector<std::string>{"line\n"});
    const std::uint32_t afterSet = debug::TraceChangeCount();
    debug::ResetTraceLevels();
    EXPECT_NE(debug::TraceChangeCount(), afterSet);
    EXPECT_FALSE(debug::TraceEnabled("Vexilo", 1, true));
    // The sink holds a reference to the local vector, so it must be removed before that vector is
    // destroyed.
    debug::SetTraceSink(nullptr);
}
