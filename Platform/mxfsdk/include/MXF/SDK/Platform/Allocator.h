#pragma once
#include <cstddef>
#include <cstdlib>
#include <new>

namespace MXF {
namespace SDK {
namespace Platform {

// The allocator behind blocks the library hands out and later frees itself, so that
// memory is always released by the same allocator that made it.
struct malloc_alloc {
    static void* allocate(std::size_t size)
    {
        void* p = std::malloc(size ? size : 1);
        if (!p)
            throw std::bad_alloc();
        return p;
    }
    static void deallocate(void* p) { std::free(p); }
};

}  // namespace Platform
}  // namespace SDK
}  // namespace MXF
