#pragma once
#include <cstdint>

namespace hostsdk {

// The host's "Selvane Legacy Suite" (version 1) as a table of functions.
struct LegacySuite {
    // Slot 0: writes the host ticks (254016000000 per second) of one frame at the
    // frame rate NUMERATOR/DENOMINATOR.
    std::int32_t (*ticksPerFrame)(std::uint32_t numerator, std::uint32_t denominator, std::int64_t* ticks);
};

}  // namespace hostsdk
