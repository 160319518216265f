#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "hostsdk/FileManagerSuite.h"

namespace VexiloHost {

// One open-file count the plug-in reported.
struct OpenFileCountCall {
    std::uint64_t fileReference;
    std::uint32_t openFileCount;
};

// The host's "Importer File Manager Suite": gives the refresh interval for
// growing files and records the open-file counts the plug-in reports.
// Process-wide, because the suite is a table of plain functions.
class FileManagerSuiteHost {
public:
    static constexpr std::int32_t kDefaultRefreshIntervalSeconds = 60;

    static FileManagerSuiteHost& Instance();

    const hostsdk::FileManagerSuite* Table() const;
    // Offers the suite through the basic-suite host.
    void Offer();

    void SetRefreshInterval(std::int32_t seconds);
    std::int32_t RefreshInterval() const;

    std::vector<OpenFileCountCall> OpenFileCountCalls() const;
    // The last count reported for a file reference; -1 when none was.
    std::int64_t LastOpenFileCount(std::uint64_t fileReference) const;
    // Forgets the recorded counts and restores the default interval.
    void Reset();

private:
    FileManagerSuiteHost() = default;
    static std::int32_t GetRefreshInterval(std::int32_t* intervalSeconds);
    static std::int32_t SetOpenFileCount(std::uint64_t fileReference, std::uint32_t openFileCount);

    mutable std::mutex mMutex;
    std::int32_t mRefreshInterval = kDefaultRefreshIntervalSeconds;
    std::vector<OpenFileCountCall> mCalls;
};

}  // namespace VexiloHost
