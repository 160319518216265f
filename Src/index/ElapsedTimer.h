#pragma once
#include <cstdint>

// A stopwatch on the high-resolution counter, checked against the coarse
// millisecond tick count: when the two disagree by more than half a second the
// counter is taken to have jumped and the tick count is believed instead.
class ElapsedTimer {
public:
    void Start();
    void Stop();
    // Seconds from Start to Stop; 0 while not stopped. Never negative.
    double GetIntervalSeconds();
    double GetIntervalMilliseconds();
    // Seconds from Start to now, by the same rule. Never negative.
    double GetElapsedSeconds();

    // The clock readings the timer uses; the counter runs at Frequency() per second.
    static std::int64_t ReadCounter();
    static std::uint32_t ReadTickCount();

private:
    double Divisor();
    double Seconds(std::int64_t endCounter, std::uint32_t endTick);

    std::int64_t mStartCounter = 0;
    std::int64_t mStopCounter = 0;
    double mFrequency = 0.0;
    std::uint32_t mStartTick = 0;
    std::uint32_t mStopTick = 0;
    bool mHasCounter = true;
    bool mStopped = false;
};
