#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "file/GrowingFileMonitor.h"

// What every opener of one path shares about the file's state: whether it is
// complete (its footer was found) and, while it may still be written, the
// monitor that watches its size.
class MediaFileStatus {
public:
    explicit MediaFileStatus(std::u16string path);
    MediaFileStatus(const MediaFileStatus&) = delete;
    MediaFileStatus& operator=(const MediaFileStatus&) = delete;

    bool IsComplete() const { return mComplete.load(std::memory_order_acquire); }
    void SetComplete(bool complete) { mComplete.store(complete, std::memory_order_release); }
    // A later opener found the footer that the first one missed: the recording
    // has finished, so the file stops counting as growing for every opener.
    void MarkComplete();

    // Starts watching the file's size (replacing an earlier monitor).
    void CreateGrowingFileMonitor();
    // Stops watching: from now on the file does not count as growing.
    void DropGrowingFileMonitor();
    std::shared_ptr<GrowingFileMonitor> GetGrowingFileMonitor() const;
    // The monitor's answer; false when the file is not watched.
    bool IsGrowing() const;

    const std::u16string& GetPath() const { return mPath; }

private:
    std::atomic<bool> mComplete{false};
    // Guards the monitor pointer, which openers on other threads read and drop.
    mutable std::mutex mMonitorLock;
    std::shared_ptr<GrowingFileMonitor> mMonitor;
    const std::u16string mPath;
};
