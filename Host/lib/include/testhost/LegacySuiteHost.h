#pragma once
#include <cstdint>

#include "hostsdk/LegacySuite.h"

namespace VexiloHost {

// The host's "Selvane Legacy Suite": ticks per frame of a frame rate. A rate
// with a zero numerator or denominator is refused and the output left alone.
class LegacySuiteHost {
public:
    static constexpr std::int64_t kTicksPerSecond = 254016000000;
    static constexpr std::int32_t kRefused = -1;

    static const hostsdk::LegacySuite* Table();
    // Offers the suite through the basic-suite host.
    static void Offer();
    static std::int32_t TicksPerFrame(std::uint32_t numerator, std::uint32_t denominator, std::int64_t* ticks);
};

}  // namespace VexiloHost
