/*
 * Caches host suites and counts the users sharing them. SetBasicSuite opens a use, AcquireSuite
 * fills the map on demand, and the ReleaseAll matching the last use hands everything back. A
 * recursive mutex guards the map and the count, while the accessor is atomic so that its absence
 * can be noticed without locking.
 */
#include "host/services/SuiteCache.h"

namespace Vexilo {

SuiteCache& SuiteCache::Instance()
{
    static SuiteCache cache;
    return cache;
}

std::int32_t SuiteCache::AcquireSuite(const char* name, std::int32_t version, const void** suite)
{
    if (!mAccessor.load(std::memory_order_acquire))
        return kNoAccessor;
    brellcore::threads::RecursiveMutexLock lock(mLock, "SuiteCache::AcquireSuite");
    const Key key(reinterpret_cast<std::uintptr_t>(name), version);
    auto found = mSuites.find(key);
    if (found != mSuites.end()) {
        *suite = found->second.suite;
        return 0;
    }
    // The host is asked under the lock, so a suite it acquires on this thread
    // while answering can come back here.
    const hostsdk::BasicSuite* accessor = mAccessor.load(std::memory_order_acquire);
    const void* acquired = nullptr;
    const std::int32_t answer = accessor->acquireSuite(name, version, &acquired);
    // Stored whatever the answer was. A refusal therefore returns the host's code the first time,
    // but 0 with a null suite on later calls.
    mSuites[key] = Entry{name, acquired};
    *suite = acquired;
    return answer;
}

void SuiteCache::SetBasicSuite(const hostsdk::BasicSuite* accessor)
{
    brellcore::threads::RecursiveMutexLock lock(mLock, "SuiteCache::SetBasicSuite");
    ++mUseCount;
    // The first user always installs its accessor; later ones do so only if none is present.
    if (mUseCount == 1 || !mAccessor.load(std::memory_order_acquire))
        mAccessor.store(accessor, std::memory_order_release);
}

void SuiteCache::ReleaseAll()
{
    brellcore::threads::RecursiveMutexLock lock(mLock, "SuiteCache::ReleaseAll");
    // A surplus call must stop here, or the unsigned count would wrap below zero.
    if (mUseCount == 0)
        return;
    if (--mUseCount != 0)
        return;
    if (const hostsdk::BasicSuite* accessor = mAccessor.load(std::memory_order_acquire)) {
        // Suites go back by the same name and version they were acquired with, before the map and
        // accessor are dropped.
        for (const auto& [key, entry] : mSuites)
            accessor->releaseSuite(entry.name, key.second);
    }
    mSuites.clear();
    mAccessor.store(nullptr, std::memory_order_release);
}

std::size_t SuiteCache::EntryCount()
{
    brellcore::threads::RecursiveMutexLock lock(mLock, "SuiteCache::EntryCount");
    return mSuites.size();
}

const void* GetSuite(const char* name, std::int32_t version)
{
    const void* suite = nullptr;
    if (SuiteCache::Instance().AcquireSuite(name, version, &suite) != 0)
        return nullptr;
    return suite;
}

}  // namespace Vexilo
