#include "file/MediaFileStatus.h"

MediaFileStatus::MediaFileStatus(std::u16string path) : mPath(std::move(path)) {}

void MediaFileStatus::MarkComplete()
{
    SetComplete(true);
    DropGrowingFileMonitor();
}

void MediaFileStatus::CreateGrowingFileMonitor()
{
    // Made outside the lock: the monitor reads the file's size when it is made.
    auto monitor = std::make_shared<GrowingFileMonitor>(mPath);
    std::shared_ptr<GrowingFileMonitor> previous;
    std::lock_guard<std::mutex> lock(mMonitorLock);
    previous = std::move(mMonitor);
    mMonitor = std::move(monitor);
}

void MediaFileStatus::DropGrowingFileMonitor()
{
    std::shared_ptr<GrowingFileMonitor> previous;
    std::lock_guard<std::mutex> lock(mMonitorLock);
    previous = std::move(mMonitor);
}

std::shared_ptr<GrowingFileMonitor> MediaFileStatus::GetGrowingFileMonitor() const
{
    std::lock_guard<std::mutex> lock(mMonitorLock);
    return mMonitor;
}

bool MediaFileStatus::IsGrowing() const
{
    // The check runs on a copy of the pointer, outside the lock, so a monitor
    // dropped meanwhile finishes its check and then goes.
    const std::shared_ptr<GrowingFileMonitor> monitor = GetGrowingFileMonitor();
    return monitor && monitor->CheckGrowth();
}
