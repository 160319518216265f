#include "brellcore/threads/RecursiveMutex.h"

namespace brellcore {
namespace threads {

void RecursiveMutex::Lock(const char* label)
{
    mMutex.lock();
    if (mDepth++ == 0)
        mLabel = label;
}

void RecursiveMutex::Unlock()
{
    if (--mDepth == 0)
        mLabel = nullptr;
    mMutex.unlock();
}

}  // namespace threads
}  // namespace brellcore
