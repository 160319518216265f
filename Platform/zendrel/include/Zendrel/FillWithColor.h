#pragma once
#include <cstdint>

#include "Zendrel/Export.h"

// The colour of a fill is one 32-bit word: alpha in the top byte, then red,
// green, and blue in the lowest byte.
constexpr std::int32_t ZDR_kColorARGB32 = 12;

// Fills WIDTH x HEIGHT pixels from PIXELS (rows ROWBYTES apart; the planes of
// a planar format as ZDR_GetPlanarBuffers gives them) with the colour COLOR
// points at, of the kind COLORKIND. YCbCr formats take the colour in BT.601 at
// video range; deeper formats scale it to their depth. Answers 0, or -1 for a
// compressed or unknown format, an unknown colour kind, or sizes that do not fit.
ZDR_API std::int32_t ZDR_FillWithColor(void* pixels, std::int32_t rowBytes, std::int32_t width, std::int32_t height,
                                       std::uint32_t pixelFormat, const void* color, std::int32_t colorKind);
