#pragma once
#include <atomic>
#include <cstdint>

#include "brellcore/threads/RecursiveMutex.h"

namespace Vexilo {

// The recursive mutexes that index tables lock. A process may hold thousands of
// index tables (one per media path it ever opened), so they share a fixed pool
// instead of owning a mutex each; tables whose turns are 64 apart share one and
// then merely exclude each other.
class IndexTableMutexPool {
public:
    static constexpr std::uint32_t kMutexCount = 64;

    static IndexTableMutexPool& Instance();

    // The mutex for the next new table: turn (counter + 1) AND 63, so the first
    // table takes entry 1.
    brellcore::threads::RecursiveMutex* NextMutex();
    brellcore::threads::RecursiveMutex* MutexAt(std::uint32_t index) { return &mMutexes[index % kMutexCount]; }

private:
    IndexTableMutexPool() = default;

    brellcore::threads::RecursiveMutex mMutexes[kMutexCount];
    std::atomic<std::uint32_t> mCounter{0};
};

}  // namespace Vexilo
