#pragma once
#include <cstddef>
#include <new>

#include "brellcore/Export.h"

namespace brellcore {
namespace memory {

// Fast allocation of small, short-lived blocks (counts, requests). Blocks up to
// kMaxPooledSize bytes are kept on per-size free lists for reuse; larger ones go
// straight to the system. Dispose must get the size that was allocated.
class BRELLCORE_API SmallBlockAllocator {
public:
    static constexpr std::size_t kMaxPooledSize = 512;

    // Throws std::bad_alloc when no memory is left. A size of 0 gives a valid,
    // unique block.
    static void* Allocate(std::size_t size);
    static void Dispose(void* pointer, std::size_t size);
};

// The allocator for standard containers and std::allocate_shared.
template <class T>
struct SmallBlockStdAllocator {
    using value_type = T;

    SmallBlockStdAllocator() = default;
    template <class U>
    SmallBlockStdAllocator(const SmallBlockStdAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(SmallBlockAllocator::Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { SmallBlockAllocator::Dispose(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const SmallBlockStdAllocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const SmallBlockStdAllocator<U>&) const noexcept
    {
        return false;
    }
};

}  // namespace memory
}  // namespace brellcore
