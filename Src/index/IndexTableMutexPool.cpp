/*
 * Deals out the pool's mutexes in rotation; the atomic counter lets several threads ask at once
 * without a lock.
 */
#include "index/IndexTableMutexPool.h"

namespace Vexilo {

IndexTableMutexPool& IndexTableMutexPool::Instance()
{
    static IndexTableMutexPool sPool;
    return sPool;
}

brellcore::threads::RecursiveMutex* IndexTableMutexPool::NextMutex()
{
    const std::uint32_t turn = mCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    return &mMutexes[turn & (kMutexCount - 1)];
}

}  // namespace Vexilo
