#pragma once
#include <cstdint>
#include <string>

namespace Vexilo {

// Whether a long-GOP file is indexed in the speculative mode: when its length
// in hours is strictly above the threshold, or while it is still growing. A
// zero rate counts as no length.
bool IsSpeculativeIndexing(std::uint32_t editRateNumerator, std::uint32_t editRateDenominator, std::int64_t duration,
                           float thresholdHours, bool growing);

// The host's time-display code for a timecode base at a rate.
std::int32_t TimecodeDisplayCode(std::uint32_t base, std::uint32_t rateNumerator, std::uint32_t rateDenominator,
                                 bool dropFrame);

// "hh:mm:ss:ff" (";" before the frames for drop-frame display codes) of a
// start timecode counted in frames at a timecode base, as the host shows it for
// a display code.
std::u16string TimecodeText(std::int64_t startFrames, std::uint32_t base, std::int32_t displayCode);

}  // namespace Vexilo
