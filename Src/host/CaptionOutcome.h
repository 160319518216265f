#pragma once
#include <cstdint>

namespace Vexilo {

// Outcomes of the steps of the closed-caption selectors; CaptionAnswer gives
// the host's answer for each.
enum class CaptionOutcome : std::uint8_t {
    kSuccess,
    kNoPrimaryFile,
    kFileGrowing,
    kNoPreface,
    kNoCaptionTrack,
    kEndOfTrack,
    kNoScanner,
};

std::int32_t CaptionAnswer(CaptionOutcome outcome);

}  // namespace Vexilo
