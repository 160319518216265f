#pragma once
#include <cstddef>

#include "Zendrel/Export.h"

// Copies SIZE bytes; the ranges may overlap.
ZDR_API void ZDR_CopyMemory(void* destination, const void* source, std::size_t size);
