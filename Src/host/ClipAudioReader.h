#pragma once
#include <cstdint>

#include "cards/ParentMediaContainer.h"
#include "host/AudioHandler.h"

namespace Vexilo {

// Answer of the clip's audio reader when a file of the segment does not open
// (and when there is no clip to read).
constexpr std::int32_t kClipAudioUnreadable = 5;

// The audio handler's reader over a clip: frames from a clip position, read
// from the segment that holds the position, its files interleaved in file order
// into frames of the handler's block channels (a file with channels of its own,
// a separate mono file say, goes to its place in the frame). Never more frames
// than the clip holds from the position, and never more than the segment
// delivers. 0, 5 when a file does not open, or the code of a file's read.
std::int32_t ReadClipAudio(ParentMediaContainer& container, AudioHandler& handler, std::int64_t position,
                           std::uint32_t frames, std::uint8_t* buffer, std::uint32_t& framesRead);

}  // namespace Vexilo
