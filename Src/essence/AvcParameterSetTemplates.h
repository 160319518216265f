#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "brellcore/utility/RecycledMemory.h"

namespace Vexilo {

// AVC-Intra frames may leave out their sequence and picture parameter sets: the
// class and format (the SPS-table index of the picture coding label,
// "DecoderParameter_StreamSPSTableIndex") then say which sets they were coded
// with. A template is the 512-byte header such a frame would begin with: an
// access-unit delimiter and the sequence parameter set in the first 256 bytes,
// the picture parameter set in the second 256, zero-filled.
//
// Templates exist for the indices whose sets are public, as x264 writes them for
// AVC-Intra (SMPTE RP 2027) in the Panasonic flavour: class 50 indices 3, 4, 6,
// 7, 8 and 9, class 100 indices 13, 14, 16, 17, 18 and 19, and class 200 indices
// 25, 26, 27, 28, 29 and 31. Every other index of the 34 has none.
constexpr std::int32_t kAvcParameterSetTableSize = 34;
constexpr std::size_t kAvcParameterSetHeaderSize = 512;

bool HasAvcParameterSetTemplate(std::int32_t index);
// A fresh block with the template of an index; empty when it has none.
std::shared_ptr<brellcore::utility::RecycledMemory> MakeAvcParameterSetTemplate(std::int32_t index);

}  // namespace Vexilo
