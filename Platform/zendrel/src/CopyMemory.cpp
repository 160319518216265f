/*
 * Copies with memmove so that ranges may overlap, and skips the call for size 0.
 */
#include "Zendrel/CopyMemory.h"

#include <cstring>

void ZDR_CopyMemory(void* destination, const void* source, std::size_t size)
{
    if (size)
        std::memmove(destination, source, size);
}
