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

// The units of the bytes one after the other, so that a search can stop at the
// unit it looks for. Bytes before the first start code are not part of any unit.
class StartCodeScanner {
public:
    StartCodeScanner(const std::uint8_t* data, std::size_t size);
    // The next unit; false after the last.
    bool Next(StartCodeUnit& unit);

private:
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mNext;  // where the next unit's start code (00 00 01) begins; mSize: none
};

// Every unit of the bytes, in order, as StartCodeScanner gives them.
std::vector<StartCodeUnit> FindStartCodeUnits(const std::uint8_t* data, std::size_t size);

// Whether an H.264 byte stream holds a unit of the NAL type.
bool HasNalType(const std::uint8_t* data, std::size_t size, int nalType);

// The complete sequence and picture parameter sets (types 7 and 8) of an H.264
// byte stream, each with a four-byte start code; a unit the bytes cut short is
// left out (the last one counts as ended when zero bytes close the bytes, as
// in the zero-filled 512-byte parameter-set header of AVC-Intra).
std::vector<std::uint8_t> ExtractParameterSets(const std::uint8_t* data, std::size_t size);

}  // namespace Quenza
