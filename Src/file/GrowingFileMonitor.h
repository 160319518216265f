#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "index/ElapsedTimer.h"

// Watches the size of a file that is still being written. The size is re-read
// at most once per refresh interval of the host while the file keeps growing;
// the file counts as growing until one interval passes without a change, and
// from then on every check re-reads the size until it changes again.
class GrowingFileMonitor {
public:
    // The interval used when the host gives none.
    static constexpr std::int32_t kDefaultRefreshIntervalSeconds = 60;

    explicit GrowingFileMonitor(std::u16string path);
    GrowingFileMonitor(const GrowingFileMonitor&) = delete;
    GrowingFileMonitor& operator=(const GrowingFileMonitor&) = delete;

    // Whether the file still counts as growing; re-reads its size when the
    // interval has passed since the size last changed.
    bool CheckGrowth();
    // Reads the file's size now; keeps the old size when the file cannot be read.
    void RefreshFileSize();

    std::int64_t GetLastSize() const;
    const std::u16string& GetPath() const { return mPath; }

    // The host's refresh interval in seconds (the file-manager suite's answer),
    // or the default when the host offers no such suite.
    static std::int32_t GetRefreshIntervalSeconds();

private:
    void RefreshFileSizeLocked();

    // Several openers of one path share a monitor and check it from their own
    // threads, so its state is kept under this lock.
    mutable std::mutex mLock;
    bool mGrowing = true;
    std::int64_t mLastSize = 0;
    const std::u16string mPath;
    ElapsedTimer mStopwatch;
};
