/*
 * Checks that a gate blocks while closed, lets callers through while open, and wakes threads that
 * are already waiting. PassThrough takes a timeout in milliseconds and returns false when it runs
 * out.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "brellcore/threads/Gate.h"

using brellcore::threads::Gate;
using Clock = std::chrono::steady_clock;

TEST(Gate, ClosedGateHoldsUntilTimeout)
{
    Gate gate(false);
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(gate.PassThrough(60));
    // The bound is 5 ms below the 60 ms timeout to tolerate timer rounding.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(55));
}

TEST(Gate, OpenGatePassesAndCloseHoldsAgain)
{
    Gate gate(true);
    EXPECT_TRUE(gate.PassThrough(0));
    gate.Close();
    EXPECT_FALSE(gate.PassThrough(0));
    gate.Open();
    EXPECT_TRUE(gate.PassThrough(0));
}

TEST(Gate, OpeningReleasesEveryWaiterBeforeTheTimeout)
{
    Gate gate(false);
    bool passed[3] = {};
    std::thread waiters[3];
    const Clock::time_point start = Clock::now();
    // The index is captured by value, because the loop changes it while the threads run. Each
    // thread writes its own array slot, and the joins come before the slots are read.
    for (int i = 0; i < 3; ++i)
        waiters[i] = std::thread([&, i] { passed[i] = gate.PassThrough(20000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    gate.Open();
    for (std::thread& t : waiters)
        t.join();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    for (bool p : passed)
        EXPECT_TRUE(p);
}
