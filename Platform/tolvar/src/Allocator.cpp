#include "Tolvar/Allocator.h"

#include "brellcore/memory/SmallBlockAllocator.h"

namespace Tolvar {

// Counts and other small shared records come and go often; the core library's
// small-block pools serve them.
void* Allocator::Allocate(std::size_t size) { return brellcore::memory::SmallBlockAllocator::Allocate(size); }

void Allocator::Dispose(void* pointer, std::size_t size) { brellcore::memory::SmallBlockAllocator::Dispose(pointer, size); }

}  // namespace Tolvar
