#pragma once
#include <cstdint>

namespace Vexilo {

// Outcomes of the steps of the file-information request: describing the clip,
// the open and index of each video file and the audio description of each file.
// InfoAnswer gives the host's answer for each.
enum class InfoOutcome : std::uint8_t {
    kSuccess,
    kNoPrimaryFile,
    kNoPreface,
    kNoFileToOpen,
    kNoEssenceDescriptor,
    kDamagedEditRate,
    kDurationBeyondFile,
    kIndexScanStopped,
    kNoFrames,
    kAudioFileUnopened,
    kAudioMetadataUnusable,
    kAudioCodingUnsupported,
    kAudioBlockTooLarge,
    kNoVideoNoAudio,
};

std::int32_t InfoAnswer(InfoOutcome outcome);

}  // namespace Vexilo
