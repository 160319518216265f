#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace Vexilo {

// Why a frame is missing.
enum FrameErrorKind : std::int32_t {
    kFrameReadError = 1,
    kFrameDecodeError = 2,
};

// Tells the user, through the host's event list, that a frame of a media file
// could not be read (kind 1) or decoded (any other kind). A substituted frame
// of 0 or more names the frame shown in its place; a negative one says none
// was. Never fails towards the caller: without the host's error suite the
// event is dropped.
void ReportFrameError(std::u16string_view mediaPath, std::int64_t frame, std::int32_t kind,
                      std::int64_t substitutedFrame);

// The message and event type ReportFrameError hands to the host.
struct FrameErrorEvent {
    std::uint32_t eventType;
    std::u16string message;
};
FrameErrorEvent BuildFrameErrorEvent(std::u16string_view mediaPath, std::int64_t frame, std::int32_t kind,
                                     std::int64_t substitutedFrame);

}  // namespace Vexilo
