#include "file/GrowingFileMonitor.h"

#include "brellcore/filesupport/File.h"
#include "host/services/SuiteCache.h"
#include "hostsdk/SuiteNames.h"

namespace {

// The part of the host's file-manager suite that the monitor calls: its third
// function writes the host's refresh interval in seconds.
struct FileManagerSuiteIntervalView {
    void* function0;
    void* function1;
    std::int32_t (*getRefreshInterval)(std::int32_t* intervalSeconds);
};

}  // namespace

std::int32_t GrowingFileMonitor::GetRefreshIntervalSeconds()
{
    std::int32_t interval = kDefaultRefreshIntervalSeconds;
    // The suite cache keeps the suite once acquired; asking it each time also
    // forgets a suite the host has taken back at unload.
    const auto* suite = static_cast<const FileManagerSuiteIntervalView*>(
        Vexilo::GetSuite(hostsdk::kFileManagerSuite, hostsdk::kFileManagerSuiteVersion));
    if (suite && suite->getRefreshInterval)
        suite->getRefreshInterval(&interval);
    return interval;
}

GrowingFileMonitor::GrowingFileMonitor(std::u16string path) : mPath(std::move(path))
{
    std::lock_guard<std::mutex> lock(mLock);
    mStopwatch.Start();
    RefreshFileSizeLocked();
}

bool GrowingFileMonitor::CheckGrowth()
{
    // Asked before the monitor's lock is taken: the host call takes the suite
    // cache's lock, and no other lock is ever taken under the monitor's.
    const std::int32_t interval = GetRefreshIntervalSeconds();
    std::lock_guard<std::mutex> lock(mLock);
    if (interval <= 0)
        return mGrowing;
    if (mStopwatch.GetElapsedSeconds() >= static_cast<double>(interval)) {
        const std::int64_t previousSize = mLastSize;
        RefreshFileSizeLocked();
        mGrowing = mLastSize != previousSize;
        if (mGrowing)
            mStopwatch.Start();
    }
    return mGrowing;
}

void GrowingFileMonitor::RefreshFileSize()
{
    std::lock_guard<std::mutex> lock(mLock);
    RefreshFileSizeLocked();
}

void GrowingFileMonitor::RefreshFileSizeLocked()
{
    const std::int64_t size = brellcore::filesupport::File::GetSize(mPath);
    if (size >= 0)
        mLastSize = size;
}

std::int64_t GrowingFileMonitor::GetLastSize() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mLastSize;
}
