/*
 * Times scopes and adds the results up in named logs. A CodeProfiler decides in its constructor
 * whether to measure and adds the elapsed time to its log in its destructor. The registry keeps
 * one log per name and never removes it, so a returned pointer can be kept for the life of the
 * process.
 */
#include "brellcore/debug/CodeProfiler.h"

#include <map>
#include <memory>
#include <mutex>

namespace brellcore {
namespace debug {
namespace {

struct Registry {
    std::mutex mMutex;
    std::map<std::string, std::unique_ptr<ProfileDataLog>> mLogs;
};

Registry& TheRegistry()
{
    // Never destroyed: points are held in statics that may outlive it.
    static Registry* registry = new Registry;
    return *registry;
}

}  // namespace

void ProfileDataLog::Record(std::uint64_t nanoseconds)
{
    // The two adds are separate, so a reader on another thread may see the new count with the old
    // total.
    mCount.fetch_add(1, std::memory_order_relaxed);
    mTotalNanoseconds.fetch_add(nanoseconds, std::memory_order_relaxed);
}

CodeProfilerManager& CodeProfilerManager::Instance()
{
    static CodeProfilerManager instance;
    return instance;
}

ProfileDataLog* CodeProfilerManager::CreateNewProfileDataLog(const std::string& name, int volume)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mMutex);
    // A new name yields a null entry, filled below. A known name keeps its first volume; the one
    // passed now is ignored.
    std::unique_ptr<ProfileDataLog>& log = registry.mLogs[name];
    if (!log)
        log = std::make_unique<ProfileDataLog>(name, volume);
    return log.get();
}

std::vector<const ProfileDataLog*> CodeProfilerManager::Logs() const
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mMutex);
    std::vector<const ProfileDataLog*> logs;
    for (const auto& entry : registry.mLogs)
        logs.push_back(entry.second.get());
    return logs;
}

// A null or unwanted log leaves mLog null, and the clock is then not read at either end.
CodeProfiler::CodeProfiler(ProfileDataLog* log)
    : mLog(log && CodeProfilerManager::Instance().ShouldProfile(log->Volume()) ? log : nullptr)
{
    if (mLog)
        mStart = std::chrono::steady_clock::now();
}

CodeProfiler::~CodeProfiler()
{
    if (!mLog)
        return;
    const auto elapsed = std::chrono::steady_clock::now() - mStart;
    mLog->Record(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()));
}

}  // namespace debug
}  // namespace brellcore
