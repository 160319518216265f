/*
 * Measures intervals with two clocks read together, a nanosecond counter and a millisecond tick
 * count. Start stores one pair, Stop or GetElapsedSeconds supplies the other, and Seconds chooses
 * between the two differences.
 */
#include "index/ElapsedTimer.h"

#include <cmath>
#include <ctime>

namespace {

constexpr double kCounterFrequency = 1e9;
constexpr double kMaxDisagreementSeconds = 0.5;

}  // namespace

std::int64_t ElapsedTimer::ReadCounter()
{
    timespec now{};
    if (::clock_gettime(CLOCK_MONOTONIC_RAW, &now) != 0)
        return 0;
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::uint32_t ElapsedTimer::ReadTickCount()
{
    // Like a system tick count this one keeps running while the machine sleeps,
    // and it wraps after about 49 days; intervals absorb one wrap.
    timespec now{};
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return 0;
    const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
    return static_cast<std::uint32_t>(ms);
}

void ElapsedTimer::Start()
{
    mStartCounter = ReadCounter();
    mStartTick = ReadTickCount();
    mStopped = false;
}

void ElapsedTimer::Stop()
{
    mStopCounter = ReadCounter();
    mStopTick = ReadTickCount();
    mStopped = true;
}

double ElapsedTimer::Divisor()
{
    // The clock is queried on first use. Without it mFrequency stays 0, and the divisor 1.0 avoids
    // a division by zero.
    if (mFrequency == 0.0) {
        timespec resolution{};
        mHasCounter = ::clock_getres(CLOCK_MONOTONIC_RAW, &resolution) == 0;
        mFrequency = mHasCounter ? kCounterFrequency : 0.0;
    }
    return mFrequency > 0.0 ? mFrequency : 1.0;
}

double ElapsedTimer::Seconds(std::int64_t endCounter, std::uint32_t endTick)
{
    // Must come before the test of mHasCounter, which Divisor sets.
    const double divisor = Divisor();
    const double counterSeconds = static_cast<double>(endCounter - mStartCounter) / divisor;
    // Unsigned subtraction carries across the wrap: from 4294967000 to 704 gives 1000 ms.
    const double tickSeconds = static_cast<double>(static_cast<std::uint32_t>(endTick - mStartTick)) / 1000.0;
    double seconds = tickSeconds;
    // The raw counter stands still during sleep. With 2 s on the counter and 62 s on the ticks,
    // the result is 62 s.
    if (mHasCounter && std::fabs(counterSeconds - tickSeconds) <= kMaxDisagreementSeconds)
        seconds = counterSeconds;
    return seconds < 0.0 ? 0.0 : seconds;
}

double ElapsedTimer::GetIntervalSeconds()
{
    if (!mStopped)
        return 0.0;
    return Seconds(mStopCounter, mStopTick);
}

double ElapsedTimer::GetIntervalMilliseconds() { return GetIntervalSeconds() * 1000.0; }

double ElapsedTimer::GetElapsedSeconds() { return Seconds(ReadCounter(), ReadTickCount()); }
