#pragma once
#include <algorithm>
#include <chrono>
#include <vector>

// The clock the benchmarks time their passes with.
using BenchClock = std::chrono::steady_clock;

// Seconds from START to now.
inline double SecondsSince(BenchClock::time_point start)
{
    return std::chrono::duration<double>(BenchClock::now() - start).count();
}

// The middle of VALUES (the upper middle of an even count); 0 when empty.
inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
