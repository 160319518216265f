/*
 * Plays the host's side of the file manager suite: it answers a plug-in's question for the refresh
 * interval and records the open file counts the plug-in reports. The suite's functions are plain
 * pointers without a context argument, so they reach the state through the single Instance. One
 * mutex guards the interval and the recorded calls.
 */
#include "testhost/FileManagerSuiteHost.h"

#include "testhost/BasicSuiteHost.h"
#include "hostsdk/SuiteNames.h"

namespace VexiloHost {

FileManagerSuiteHost& FileManagerSuiteHost::Instance()
{
    static FileManagerSuiteHost host;
    return host;
}

const hostsdk::FileManagerSuite* FileManagerSuiteHost::Table() const
{
    // Static because the pointer is handed out through OfferSuite and has to outlive the call. The
    // first two entries are null, so this host provides no function for them.
    static const hostsdk::FileManagerSuite table = {nullptr, nullptr, &FileManagerSuiteHost::GetRefreshInterval,
                                                    &FileManagerSuiteHost::SetOpenFileCount};
    return &table;
}

void FileManagerSuiteHost::Offer()
{
    BasicSuiteHost::Instance().OfferSuite(hostsdk::kFileManagerSuite, hostsdk::kFileManagerSuiteVersion, Table());
}

void FileManagerSuiteHost::SetRefreshInterval(std::int32_t seconds)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRefreshInterval = seconds;
}

std::int32_t FileManagerSuiteHost::RefreshInterval() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRefreshInterval;
}

std::vector<OpenFileCountCall> FileManagerSuiteHost::OpenFileCountCalls() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls;
}

std::int64_t FileManagerSuiteHost::LastOpenFileCount(std::uint64_t fileReference) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Searched from the newest call back: after counts of 2 and then 0 for a file the answer is 0,
    // and -1 means none was reported.
    for (auto it = mCalls.rbegin(); it != mCalls.rend(); ++it)
        if (it->fileReference == fileReference)
            return it->openFileCount;
    return -1;
}

void FileManagerSuiteHost::Reset()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRefreshInterval = kDefaultRefreshIntervalSeconds;
    mCalls.clear();
}

// Must not take the mutex itself, as RefreshInterval locks it and a std::mutex cannot be locked
// twice by one thread.
std::int32_t FileManagerSuiteHost::GetRefreshInterval(std::int32_t* intervalSeconds)
{
    if (!intervalSeconds)
        return -1;
    *intervalSeconds = Instance().RefreshInterval();
    return 0;
}

std::int32_t FileManagerSuiteHost::SetOpenFileCount(std::uint64_t fileReference, std::uint32_t openFileCount)
{
    FileManagerSuiteHost& host = Instance();
    std::lock_guard<std::mutex> lock(host.mMutex);
    host.mCalls.push_back({fileReference, openFileCount});
    return 0;
}

}  // namespace VexiloHost
