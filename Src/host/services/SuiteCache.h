#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <utility>

#include "brellcore/threads/RecursiveMutex.h"
#include "hostsdk/BasicSuite.h"

namespace Vexilo {

// Host suites by (name, version), each acquired once through the host's
// basic-suite accessor. The name is keyed by its address, not its characters:
// every caller passes the same constant text for a suite. A suite the host
// refused is remembered as null and not asked for again.
class SuiteCache {
public:
    // Answer of AcquireSuite before an accessor is installed.
    static constexpr std::int32_t kNoAccessor = 0x21416371;

    // The process-wide cache.
    static SuiteCache& Instance();

    SuiteCache() = default;
    SuiteCache(const SuiteCache&) = delete;
    SuiteCache& operator=(const SuiteCache&) = delete;

    // 0 with the suite (possibly null) in *suite; kNoAccessor without touching
    // *suite when no accessor is installed; otherwise the accessor's own code.
    std::int32_t AcquireSuite(const char* name, std::int32_t version, const void** suite);
    // Counts one user and installs the accessor unless one is installed already
    // by an earlier user.
    void SetBasicSuite(const hostsdk::BasicSuite* accessor);
    // Counts one user less; the last one gives every cached suite back to the
    // host, empties the cache and forgets the accessor.
    void ReleaseAll();

    // Number of cached entries (refusals included).
    std::size_t EntryCount();

private:
    struct Entry {
        const char* name;
        const void* suite;
    };
    using Key = std::pair<std::uintptr_t, std::int32_t>;

    std::atomic<const hostsdk::BasicSuite*> mAccessor{nullptr};
    std::uint32_t mUseCount = 0;
    std::map<Key, Entry> mSuites;
    brellcore::threads::RecursiveMutex mLock;
};

// The suite getter: the cached suite, or null when it cannot be had.
const void* GetSuite(const char* name, std::int32_t version);

}  // namespace Vexilo
