/*
 * Keeps open caption readers in a map under their own addresses, which serve as the handles. The
 * lock covers just the map, and shared ownership lets a reader found by one thread outlive its
 * removal by another.
 */
#include "host/CaptionScans.h"

#include <utility>

namespace Vexilo {

CaptionScans::CaptionScans() = default;

CaptionScans::~CaptionScans() = default;

void* CaptionScans::Add(std::unique_ptr<ANCPacketReader> scanner)
{
    if (!scanner)
        return nullptr;
    // Taken before the move, which leaves scanner empty.
    void* handle = scanner.get();
    std::lock_guard<std::mutex> lock(mLock);
    mScans[handle] = std::move(scanner);
    return handle;
}

std::shared_ptr<ANCPacketReader> CaptionScans::Find(const void* handle) const
{
    if (!handle)
        return nullptr;
    std::lock_guard<std::mutex> lock(mLock);
    const auto found = mScans.find(handle);
    return found == mScans.end() ? nullptr : found->second;
}

bool CaptionScans::Remove(const void* handle)
{
    std::shared_ptr<ANCPacketReader> ended;
    {
        std::lock_guard<std::mutex> lock(mLock);
        const auto found = mScans.find(handle);
        if (found == mScans.end())
            return false;
        // Moved out first, or erase could destroy the reader while the lock is held.
        ended = std::move(found->second);
        mScans.erase(found);
    }
    // The scanner closes its file outside the lock.
    ended.reset();
    return true;
}

}  // namespace Vexilo
