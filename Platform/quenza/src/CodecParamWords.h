#pragma once
#include <cstddef>
#include <cstdint>

#include "Quenza/DecompressorBase.h"

namespace Quenza {

// Codec parameters are little-endian 32-bit words: DNxHD (pixel format,
// compression ID, version, flags), intra codecs (cache importer ID).
enum DNxHDParamWord : std::size_t { kDNxHDPixelFormat = 0, kDNxHDCompressionID = 1 };

// Word `index` of the parameters, or `fallback` when they are shorter.
std::uint32_t CodecParamWord(const CodecParams& params, std::size_t index, std::uint32_t fallback);

}  // namespace Quenza
