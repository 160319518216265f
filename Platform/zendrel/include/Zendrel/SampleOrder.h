#pragma once
#include <cstdint>

#include "Zendrel/Export.h"

// The samples of one pixel group of a packed format, in memory order, one
// letter each: Y luma, U and V chroma (Cb, Cr), R, G, B, and A for alpha or
// the unused word of the "x" formats. A 4:2:2 group covers two pixels
// ("YUYV"); the others one. Null for a format that is not packed.
ZDR_API const char* ZDR_GetSampleOrder(std::uint32_t pixelFormat);
