#pragma once
#include <cstddef>
#include <cstdint>

namespace H264Fuzz {

// Reads one input as H.264: as the bytes after an SPS header, as a slice
// header, and as a first frame classified both ways (intra and long GOP, with
// the bitstream text). Every read must stay inside the input; the accessors'
// answers must keep the limits the parser checks.
void ReadOneInput(const std::uint8_t* data, std::size_t size);

}  // namespace H264Fuzz
