#pragma once
#include <cstdint>

namespace Vexilo {

// Whether BYTES begin with an access unit delimiter of an intra-only picture
// (00 00 00 01 09 10) followed by a 4-byte start code of a sequence parameter
// set. The caller supplies at least 11 bytes.
bool IsAUDFollowedBySPS(const std::uint8_t* bytes);

// Copies ROWS rows of ROW_BYTES bytes from a tightly packed source into a
// destination whose rows lie DESTINATION_STRIDE bytes apart. Nothing happens
// when a pointer is null or a number is 0.
void CopyPlane(const std::uint8_t* source, std::uint8_t* destination, std::uint32_t rowBytes,
               std::uint32_t destinationStride, std::uint32_t rows);

}  // namespace Vexilo
