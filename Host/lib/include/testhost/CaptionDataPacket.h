#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace VexiloHost {

// One cc_data triplet of a CEA-708 caption distribution packet (CDP, SMPTE
// 334-2): whether it is valid, its type (0 and 1: CEA-608 pairs of field 1 and
// field 2; 2 and 3: DTVCC data and its start) and its two bytes.
struct CaptionTriplet {
    bool valid = false;
    std::uint8_t type = 0;
    std::uint8_t first = 0;
    std::uint8_t second = 0;
};

// The cc_data triplets of an ancillary-data packet as selector 62 delivers it:
// DID, SDID, data count, then the CDP. Every length is bounded by the bytes
// given and by the CDP's own length; empty when the bytes hold no CDP.
std::vector<CaptionTriplet> CaptionTriplets(const std::uint8_t* bytes, std::size_t size);

}  // namespace VexiloHost
