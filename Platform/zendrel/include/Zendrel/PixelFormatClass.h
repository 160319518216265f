#pragma once
#include <cstdint>

#include "Zendrel/Export.h"

// The renderer's pixel formats are the host's (hostsdk/PixelFormats.h); these
// class tests read the bits of a format's value, as every caller relies on.

// Planar: bit 0 set, top byte 0x09 or 0x0A, bits 0x30 both set.
ZDR_API bool ZDR_IsPlanarFormat(std::uint32_t pixelFormat);
// Packed: bits 0x30 equal to 0x10.
ZDR_API bool ZDR_IsPackedFormat(std::uint32_t pixelFormat);
