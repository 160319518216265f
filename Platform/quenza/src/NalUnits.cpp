#include "NalUnits.h"

namespace Quenza {

std::vector<StartCodeUnit> FindStartCodeUnits(const std::uint8_t* data, std::size_t size)
{
    std::vector<StartCodeUnit> units;
    if (!data || size < 3)
        return units;
    for (std::size_t i = 0; i + 2 < size; ++i) {
        if (data[i + 2] > 1) {
            i += 2;  // no start code can end inside these three bytes
            continue;
        }
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        const std::size_t begin = i > 0 && data[i - 1] == 0 ? i - 1 : i;
        if (!units.empty())
            units.back().end = begin;
        units.push_back({begin, i + 3, size});
        i += 2;
    }
    return units;
}

bool HasNalType(const std::uint8_t* data, std::size_t size, int nalType)
{
    for (const StartCodeUnit& u : FindStartCodeUnits(data, size))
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
