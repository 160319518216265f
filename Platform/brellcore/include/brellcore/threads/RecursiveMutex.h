#pragma once
#include <atomic>
#include <mutex>

#include "brellcore/Export.h"

namespace brellcore {
namespace threads {

// A mutex the owning thread may take again; the label names the holder for
// diagnostics only and never changes behaviour.
class BRELLCORE_API RecursiveMutex {
public:
    RecursiveMutex() = default;
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    void Lock(const char* label);
    void Unlock();
    // The label given by the outermost Lock of the current holder, or null when
    // free. Any thread may ask, for diagnostics.
    const char* HolderLabel() const { return mLabel.load(std::memory_order_acquire); }

private:
    std::recursive_mutex mMutex;
    std::atomic<const char*> mLabel{nullptr};
    int mDepth = 0;  // changed only by the holder
};

// Scoped holder of a RecursiveMutex.
class RecursiveMutexLock {
public:
    RecursiveMutexLock(RecursiveMutex& mutex, const char* label) : mMutex(mutex) { mMutex.Lock(label); }
    ~RecursiveMutexLock() { mMutex.Unlock(); }
    RecursiveMutexLock(const RecursiveMutexLock&) = delete;
    RecursiveMutexLock& operator=(const RecursiveMutexLock&) = delete;

private:
    RecursiveMutex& mMutex;
};

}  // namespace threads
}  // namespace brellcore
