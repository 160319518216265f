#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quenza {

// A unit of a byte stream that separates its units by 00 00 01 start codes
// (MPEG-2, MPEG-4 Visual, H.264 Annex B): where its start code begins (a
// leading zero byte of a four-byte start code included), where its payload
// begins (after the start code) and where it ends.
struct StartCodeUnit {
    std::size_t begin;
    std::size_t payload;
    std::size_t end;
};

// Every unit of the bytes, in order. Bytes before the first start code are
// not part of any unit.
std::vector<StartCodeUnit> FindStartCodeUnits(const std::uint8_t* data, std::size_t size);

// Whether an H.264 byte stream holds a unit of the NAL type.
bool HasNalType(const std::uint8_t* data, std::size_t size, int nalType);

// The complete sequence and picture parameter sets (types 7 and 8) of an H.264
// byte stream, each with a four-byte start code; a unit the bytes cut short is
// left out (the last one counts as ended when zero bytes close the bytes, as
// in the zero-filled 512-byte parameter-set header of AVC-Intra).
std::vector<std::uint8_t> ExtractParameterSets(const std::uint8_t* data, std::size_t size);

}  // namespace Quenza
