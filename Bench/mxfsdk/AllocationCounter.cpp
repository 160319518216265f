/*
 * Replaces the global operator new and delete so that heap blocks are counted at their usable
 * size, in a running total and a peak that benchmarks read.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<std::size_t> sCurrent{0};
std::atomic<std::size_t> sPeak{0};

void* Allocate(std::size_t size)
{
    // A request for zero bytes must still yield a non-null pointer.
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    // Usable size can exceed the request; Release subtracts the same measure.
    const std::size_t now = sCurrent.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    std::size_t peak = sPeak.load();
    // A failed exchange reloads peak, so the loop ends once another thread has stored a higher
    // value.
    while (now > peak && !sPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void Release(void* p)
{
    if (!p)
        return;
    // Must be read before free, while the block still exists.
    sCurrent.fetch_sub(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace MxfBench {

std::size_t CurrentHeapBytes() { return sCurrent.load(); }
std::size_t PeakHeapBytes() { return sPeak.load(); }
void ResetPeak() { sPeak.store(sCurrent.load()); }

}  // namespace MxfBench
