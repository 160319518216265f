#pragma once
#include <cstddef>

#include "Tolvar/Export.h"

namespace Tolvar {

// The foundation library's allocator; Dispose gets the size that was allocated.
class TOLVAR_API Allocator {
public:
    // Throws std::bad_alloc when no memory is left.
    static void* Allocate(std::size_t size);
    static void Dispose(void* pointer, std::size_t size);
};

}  // namespace Tolvar
