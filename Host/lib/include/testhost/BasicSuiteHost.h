#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "hostsdk/BasicSuite.h"

namespace VexiloHost {

// One call the plug-in made on the basic-suite accessor.
struct SuiteCall {
    enum class Kind { kAcquire, kRelease };
    Kind kind;
    std::string name;
    const char* namePointer;
    std::int32_t version;
    std::int32_t answer;
};

// The host's basic-suite accessor: hands out the suites tests offer, records
// every call, and can refuse a chosen suite or fail every acquisition.
// Process-wide, because the accessor is a table of plain functions.
class BasicSuiteHost {
public:
    // Answer for a suite nobody offered.
    static constexpr std::int32_t kSuiteUnavailable = -2;

    static BasicSuiteHost& Instance();

    const hostsdk::BasicSuite* Table() const;

    void OfferSuite(const std::string& name, std::int32_t version, const void* suite);
    // The suite is answered with code and *suite is left as the plug-in set it.
    void RefuseSuite(const std::string& name, std::int32_t code);
    // Every acquisition answers code (0 switches this off).
    void FailEveryAcquire(std::int32_t code);
    // Runs inside every acquisition, before it is answered (for re-entry tests).
    void SetAcquireHook(std::function<void(const char* name, std::int32_t version)> hook);
    // Forgets suites, refusals, the hook and the recorded calls.
    void Reset();

    std::vector<SuiteCall> Calls() const;
    // Acquisitions of a suite by name (any version, any text address).
    std::size_t AcquireCount(const std::string& name) const;

private:
    BasicSuiteHost() = default;
    static std::int32_t Acquire(const char* name, std::int32_t version, const void** suite);
    static std::int32_t Release(const char* name, std::int32_t version);

    mutable std::mutex mMutex;
    std::map<std::pair<std::string, std::int32_t>, const void*> mSuites;
    std::map<std::string, std::int32_t> mRefusals;
    std::int32_t mFailEvery = 0;
    std::function<void(const char*, std::int32_t)> mHook;
    std::vector<SuiteCall> mCalls;
};

}  // namespace VexiloHost
