/*
 * Converts between a running frame count and hours, minutes, seconds and frames, with or without
 * drop-frame numbering. Only the count is stored; the accessors and toString each derive the
 * components through fields.
 */
#include "MXF/SDK/Utils/TimeCode.h"

#include <cstdio>

namespace MXF {
namespace SDK {
namespace Utils {
namespace {

// Frame numbers dropped per minute in drop-frame counting at this base; 0 when
// the base does not use drop-frame.
std::int64_t DroppedPerMinute(std::uint16_t base, bool dropFrame)
{
    if (!dropFrame || base % 30 != 0)
        return 0;
    return 2 * (base / 30);
}

}  // namespace

TimeCode::TimeCode(std::uint16_t roundedTimecodeBase, std::int64_t startTimecode, bool dropFrame)
    : mBase(roundedTimecodeBase), mFrames(startTimecode), mDropFrame(dropFrame)
{
}

TimeCode TimeCode::fromComponents(unsigned hours, unsigned minutes, unsigned seconds, unsigned frames,
                                  std::uint16_t base, bool dropFrame)
{
    const std::int64_t drop = DroppedPerMinute(base, dropFrame);
    const std::int64_t totalMinutes = 60 * static_cast<std::int64_t>(hours) + minutes;
    std::int64_t count = ((totalMinutes * 60) + seconds) * static_cast<std::int64_t>(base) + frames;
    // Numbers are dropped in every minute except each tenth. At base 30, 00:01:00:02 is 1802 as
    // non-drop; one minute has dropped 2, so the count is 1800.
    count -= drop * (totalMinutes - totalMinutes / 10);
    return TimeCode(base, count, dropFrame);
}

TimeCode::Fields TimeCode::fields() const
{
    // A zero base would make the day length zero and the modulo below undefined.
    if (mBase == 0)
        return {0, 0, 0, 0};
    const std::int64_t base = mBase;
    // Of the 1440 minutes in a day, 144 drop nothing. At base 30 that leaves 2592000 - 2 * 1296 =
    // 2589408 frames.
    const std::int64_t perDay = base * 86400 - DroppedPerMinute(mBase, mDropFrame) * (1440 - 144);
    std::int64_t n = mFrames % perDay;
    // In C++ the remainder of a negative count is negative or zero; adding a day wraps it, so
    // frame -1 is the last frame of the day.
    if (n < 0)
        n += perDay;
    const std::int64_t drop = DroppedPerMinute(mBase, mDropFrame);
    if (drop) {
        // Put the dropped frame numbers back, then count as non-drop.
        const std::int64_t perTenMinutes = base * 600 - drop * 9;
        const std::int64_t perMinute = base * 60 - drop;
        const std::int64_t tens = n / perTenMinutes;
        const std::int64_t rest = n % perTenMinutes;
        n += drop * 9 * tens;
        // The first minute of each ten is longer by drop frames, hence the subtraction before
        // dividing. At base 30, count 1799 adds nothing and shows 00:00:59:29, while 1800 adds 2 *
        // (1798 / 1798) = 2 and shows 00:01:00:02.
        if (rest >= drop)
            n += drop * ((rest - drop) / perMinute);
    }
    const std::int64_t f = n % base;
    const std::int64_t totalSeconds = n / base;
    return {static_cast<unsigned>((totalSeconds / 3600) % 24), static_cast<unsigned>((totalSeconds / 60) % 60),
            static_cast<unsigned>(totalSeconds % 60), static_cast<unsigned>(f)};
}

unsigned TimeCode::hours() const { return fields().h; }
unsigned TimeCode::minutes() const { return fields().m; }
unsigned TimeCode::seconds() const { return fields().s; }
unsigned TimeCode::frames() const { return fields().f; }

std::string TimeCode::toString() const
{
    const Fields v = fields();
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u%c%02u", v.h, v.m, v.s, mDropFrame ? ';' : ':', v.f);
    return text;
}

}  // namespace Utils
}  // namespace SDK
}  // namespace MXF
