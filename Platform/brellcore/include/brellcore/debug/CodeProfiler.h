#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "brellcore/Export.h"

namespace brellcore {
namespace debug {

// Profiling volumes: a point records only while conditional profiling is on and
// the manager's volume is at least the point's.
constexpr int kDefaultVolume = 5;

// Times collected for one profiler point. Lives until the process ends.
class BRELLCORE_API ProfileDataLog {
public:
    ProfileDataLog(std::string name, int volume) : mName(std::move(name)), mVolume(volume) {}
    const std::string& Name() const { return mName; }
    int Volume() const { return mVolume; }
    std::uint64_t Count() const { return mCount.load(std::memory_order_relaxed); }
    std::uint64_t TotalNanoseconds() const { return mTotalNanoseconds.load(std::memory_order_relaxed); }
    void Record(std::uint64_t nanoseconds);

private:
    const std::string mName;
    const int mVolume;
    std::atomic<std::uint64_t> mCount{0};
    std::atomic<std::uint64_t> mTotalNanoseconds{0};
};

// The process's profiler switches and its points. Off by default.
class BRELLCORE_API CodeProfilerManager {
public:
    static CodeProfilerManager& Instance();

    bool IsConditionalProfiling() const { return mConditional.load(std::memory_order_relaxed); }
    void SetConditionalProfiling(bool on) { mConditional.store(on, std::memory_order_relaxed); }
    int GetProfilingVolume() const { return mVolume.load(std::memory_order_relaxed); }
    void SetProfilingVolume(int volume) { mVolume.store(volume, std::memory_order_relaxed); }
    // Whether a point of this volume records now.
    bool ShouldProfile(int volume) const { return IsConditionalProfiling() && GetProfilingVolume() >= volume; }

    // The point of that name, made on first use with the given volume.
    ProfileDataLog* CreateNewProfileDataLog(const std::string& name, int volume = kDefaultVolume);
    // Every point made so far.
    std::vector<const ProfileDataLog*> Logs() const;

private:
    CodeProfilerManager() = default;
    std::atomic<bool> mConditional{false};
    std::atomic<int> mVolume{kDefaultVolume};
};

// Times its own life into a profiler point when the point records at
// construction; otherwise it does nothing. It never changes what it times.
class BRELLCORE_API CodeProfiler {
public:
    explicit CodeProfiler(ProfileDataLog* log);
    ~CodeProfiler();
    CodeProfiler(const CodeProfiler&) = delete;
    CodeProfiler& operator=(const CodeProfiler&) = delete;

private:
    ProfileDataLog* mLog;
    std::chrono::steady_clock::time_point mStart;
};

}  // namespace debug
}  // namespace brellcore
