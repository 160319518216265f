#include "essence/J2KCodestreamScan.h"

#include <cstring>

namespace Vexilo {

std::size_t CountJ2KCodestreams(const std::uint8_t* data, std::size_t size, std::size_t limit)
{
    static constexpr std::uint8_t kMarkers[4] = {0xff, 0x4f, 0xff, 0x51};
    std::size_t count = 0;
    if (!data || size < sizeof kMarkers)
        return 0;
    // Only the first byte of the pattern can start it, and 0xff is rare enough
    // in coded data that memchr does most of the walk.
    const std::uint8_t* const last = data + (size - sizeof kMarkers);
    for (const std::uint8_t* p = data; count < limit && p <= last;) {
        const void* found = std::memchr(p, 0xff, static_cast<std::size_t>(last - p) + 1);
        if (!found)
            break;
        p = static_cast<const std::uint8_t*>(found);
        if (std::memcmp(p, kMarkers, sizeof kMarkers) == 0) {
            ++count;
            p += sizeof kMarkers;
        } else {
            ++p;
        }
    }
    return count;
}

}  // namespace Vexilo
