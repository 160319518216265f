#include "NalUnits.h"

#include <cstring>

namespace Quenza {

namespace {

// Where the first 00 00 01 at or after `from` begins; size when there is none.
// The 01 bytes are found with memchr, which is much faster than looking at
// every byte of the slices between start codes.
std::size_t FindStartCode(const std::uint8_t* data, std::size_t size, std::size_t from)
{
    std::size_t at = from + 2;  // where the 01 of a start code at `from` would be
    while (at < size) {
        const void* one = std::memchr(data + at, 1, size - at);
        if (!one)
            return size;
        at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(one) - data);
        if (data[at - 1] == 0 && data[at - 2] == 0)
            return at - 2;
        ++at;
    }
    return size;
}

}  // namespace

StartCodeScanner::StartCodeScanner(const std::uint8_t* data, std::size_t size)
    : mData(data), mSize(data && size >= 3 ? size : 0), mNext(mSize ? FindStartCode(data, mSize, 0) : 0)
{
}

bool StartCodeScanner::Next(StartCodeUnit& unit)
{
    if (mNext >= mSize)
        return false;
    const std::size_t at = mNext;
    unit.begin = at > 0 && mData[at - 1] == 0 ? at - 1 : at;
    unit.payload = at + 3;
    mNext = FindStartCode(mData, mSize, at + 3);
    unit.end = mSize;
    if (mNext < mSize)
        unit.end = mData[mNext - 1] == 0 ? mNext - 1 : mNext;
    return true;
}

std::vector<StartCodeUnit> FindStartCodeUnits(const std::uint8_t* data, std::size_t size)
{
    std::vector<StartCodeUnit> units;
    StartCodeScanner scanner(data, size);
    for (StartCodeUnit unit; scanner.Next(unit);)
        units.push_back(unit);
    return units;
}

bool HasNalType(const std::uint8_t* data, std::size_t size, int nalType)
{
    StartCodeScanner scanner(data, size);
    for (StartCodeUnit u; scanner.Next(u);)
        if (u.payload < u.end && (data[u.payload] & 0x1F) == nalType)
            return true;
    return false;
}

std::vector<std::uint8_t> ExtractParameterSets(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> out;
    const std::vector<StartCodeUnit> units = FindStartCodeUnits(data, size);
    // The last unit may be cut short by the end of the bytes, unless zero bytes
    // follow it: a header block zero-filled to its size ends its last set.
    const bool lastEnded = size > 0 && data[size - 1] == 0;
    for (std::size_t k = 0; k < units.size(); ++k) {
        const StartCodeUnit& u = units[k];
        if (u.payload >= u.end || (k + 1 == units.size() && !lastEnded))
            continue;
        const int type = data[u.payload] & 0x1F;
        if (type != 7 && type != 8)
            continue;
        std::size_t end = u.end;
        while (end > u.payload + 1 && data[end - 1] == 0)
            --end;  // trailing zero bytes belong to no unit
        const std::uint8_t startCode[4] = {0, 0, 0, 1};
        out.insert(out.end(), startCode, startCode + 4);
        out.insert(out.end(), data + u.payload, data + end);
    }
    return out;
}

}  // namespace Quenza
