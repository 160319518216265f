#pragma once
#include <cstddef>
#include <cstdint>

namespace Vexilo {

// Turns COUNT raw samples of one of the audio handler's sample types into
// 32-bit floats (-1.0 to just below 1.0 for the integer types). The
// big-endian float type swaps its words in RAW too. A type without a
// conversion gives silence. False for such a type.
bool ConvertAudioSamples(std::uint32_t sampleType, std::uint8_t* raw, float* out, std::size_t count);

// Bytes of one raw sample of a type; 0 for a type without a conversion.
std::uint32_t RawSampleBytes(std::uint32_t sampleType);

}  // namespace Vexilo
