// Stamping a frame's time code into the MPEG-2 GOP header of its bytes.
#include <cmath>
#include <cstddef>

#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "MXF/SDK/Utils/TimeCode.h"
#include "file/MediaFileDescriptor.h"
#include "file/mxf/MXFUtility.h"

namespace Vexilo {
namespace {

using MXF::SDK::Types::Rational;

// The GOP header is looked for in this many first positions of a frame.
constexpr std::uint64_t kGOPHeaderSearch = 4096;
// Start code, then the four bytes that carry the time code.
constexpr std::uint64_t kGOPHeaderBytes = 8;

bool IsValidRate(const Rational& rate) { return rate.numerator > 0 && rate.denominator > 0; }

// Frames at RATE FROM counted at rate TO (rounded down), exact in 128 bits.
std::int64_t ConvertFrames(std::int64_t frames, const Rational& from, const Rational& to)
{
    const __int128 scaled = static_cast<__int128>(frames) * to.numerator * from.denominator;
    const __int128 divisor = static_cast<__int128>(to.denominator) * from.numerator;
    __int128 quotient = scaled / divisor;
    if (scaled % divisor != 0 && scaled < 0)
        --quotient;
    return static_cast<std::int64_t>(quotient);
}

// Where the GOP header starts in the frame's bytes, or -1 when a picture
// starts first or none begins in the searched positions with all of its time
// code inside the bytes.
std::int64_t FindGOPHeader(const std::uint8_t* frame, std::uint64_t length)
{
    for (std::uint64_t p = 0; p < kGOPHeaderSearch && p + 4 <= length; ++p) {
        if (frame[p] != 0 || frame[p + 1] != 0 || frame[p + 2] != 1)
            continue;
        if (frame[p + 3] == 0x00)
            return -1;
        if (frame[p + 3] == 0xB8)
            return p + kGOPHeaderBytes <= length ? static_cast<std::int64_t>(p) : -1;
    }
    return -1;
}

}  // namespace

void MediaFileDescriptor::InsertTimeCodeIntoGOPHeader(std::int64_t clipFrame, std::uint8_t* frame, std::uint64_t length)
{
    if (!frame)
        return;
    const std::int64_t header = FindGOPHeader(frame, length);
    if (header < 0)
        return;

    MXF::SDK::Utils::TimeCode timecode;
    {
        // The main track and the timecode component point into the header
        // metadata, which a close may drop: both are read under the lock.
        brellcore::threads::RecursiveMutexLock lock(mLock, "InsertTimeCodeIntoGOPHeader");
        const Structural::TimelineTrack* track = GetMainTrack();
        const Rational videoRate = track && track->editRate() ? *track->editRate() : Rational{0, 0};
        // The frame's place in its own file: the time code of a file counts from
        // the file's first frame.
        const std::int64_t position = clipFrame - static_cast<std::int64_t>(mStartFrame);
        const SharedPartitionMetadata metadata = FrameReadersMetadataLocked();
        Rational timecodeRate{0, 0};
        const Structural::TimecodeComponent* component =
            metadata ? MXFUtils::FindTimecodeComponent(metadata, &timecodeRate) : nullptr;
        if (component && component->roundedTimecodeBase() && *component->roundedTimecodeBase() != 0) {
            const std::uint16_t base = *component->roundedTimecodeBase();
            const std::int64_t start = component->startTimecode() ? *component->startTimecode() : 0;
            const bool dropFrame = component->dropFrame() && *component->dropFrame() && base % 30 == 0;
            // The start counts in the time-code track's own rate; the frame's
            // place is counted in video frames.
            std::int64_t frames = position;
            if (IsValidRate(videoRate) && IsValidRate(timecodeRate) &&
                static_cast<std::int64_t>(videoRate.numerator) * timecodeRate.denominator !=
                    static_cast<std::int64_t>(timecodeRate.numerator) * videoRate.denominator)
                frames = ConvertFrames(position, videoRate, timecodeRate);
            timecode = MXF::SDK::Utils::TimeCode(base, start + frames, dropFrame);
        } else {
            if (!IsValidRate(videoRate))
                return;
            const double rate = static_cast<double>(videoRate.numerator) / videoRate.denominator;
            const long long base = std::llround(rate);
            if (base <= 0 || base > 0xFFFF)
                return;
            timecode = MXF::SDK::Utils::TimeCode(static_cast<std::uint16_t>(base), position, false);
        }
        if (timecode.frameCount() < 0)
            return;
    }

    // ISO/IEC 13818-2 group_of_pictures_header: drop_frame_flag, hours (5 bits),
    // minutes (6), marker bit, seconds (6), pictures (6), then closed_gop and
    // broken_link, which stay as they are.
    const std::uint32_t word = (timecode.dropFrame() ? 1u << 31 : 0u) | ((timecode.hours() & 31u) << 26) |
                               ((timecode.minutes() & 63u) << 20) | (1u << 19) | ((timecode.seconds() & 63u) << 13) |
                               ((timecode.frames() & 63u) << 7);
    std::uint8_t* bytes = frame + header + 4;
    bytes[0] = static_cast<std::uint8_t>(word >> 24);
    bytes[1] = static_cast<std::uint8_t>(word >> 16);
    bytes[2] = static_cast<std::uint8_t>(word >> 8);
    bytes[3] = static_cast<std::uint8_t>((bytes[3] & 0x7F) | (word & 0x80));
}

}  // namespace Vexilo
