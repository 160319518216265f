/*
 * Counts nested locks in mDepth and shows the outermost caller's label in mLabel while the mutex
 * is held.
 */
#include "brellcore/threads/RecursiveMutex.h"

namespace brellcore {
namespace threads {

void RecursiveMutex::Lock(const char* label)
{
    mMutex.lock();
    // mDepth is guarded by mMutex, so it changes only after locking and before unlocking.
    if (mDepth++ == 0)
        mLabel.store(label, std::memory_order_release);
}

void RecursiveMutex::Unlock()
{
    if (--mDepth == 0)
        mLabel.store(nullptr, std::memory_order_release);
    mMutex.unlock();
}

}  // namespace threads
}  // namespace brellcore
