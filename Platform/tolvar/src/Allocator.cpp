#include "Tolvar/Allocator.h"

#include <new>

namespace Tolvar {

void* Allocator::Allocate(std::size_t size) { return ::operator new(size); }

void Allocator::Dispose(void* pointer, std::size_t size) { ::operator delete(pointer, size); }

}  // namespace Tolvar
