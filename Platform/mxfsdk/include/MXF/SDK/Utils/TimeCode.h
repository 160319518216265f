#pragma once
#include <cstdint>
#include <string>

#include "MXF/SDK/Export.h"

namespace MXF {
namespace SDK {
namespace Utils {

// A SMPTE 12M time code built from a timecode component: a frame count at a
// rounded base (25, 30, 60...) and the drop-frame flag. Drop-frame counting
// (base 30 or 60) leaves out frame numbers 0 and 1 (0-3 at base 60) at the start of
// every minute except each tenth minute, as 12M does.
class MXFSDK_API TimeCode {
public:
    TimeCode() = default;
    TimeCode(std::uint16_t roundedTimecodeBase, std::int64_t startTimecode, bool dropFrame);
    static TimeCode fromComponents(unsigned hours, unsigned minutes, unsigned seconds, unsigned frames,
                                   std::uint16_t roundedTimecodeBase, bool dropFrame);

    std::uint16_t roundedTimecodeBase() const { return mBase; }
    bool dropFrame() const { return mDropFrame; }
    // Frames since 00:00:00:00, as the StartTimecode property stores it.
    std::int64_t frameCount() const { return mFrames; }

    unsigned hours() const;
    unsigned minutes() const;
    unsigned seconds() const;
    unsigned frames() const;
    // "hh:mm:ss:ff", or "hh:mm:ss;ff" for drop-frame. Hours wrap at 24.
    std::string toString() const;
    TimeCode operator+(std::int64_t frames) const { return TimeCode(mBase, mFrames + frames, mDropFrame); }
    bool operator==(const TimeCode& o) const
    {
        return mBase == o.mBase && mFrames == o.mFrames && mDropFrame == o.mDropFrame;
    }

private:
    struct Fields {
        unsigned h, m, s, f;
    };
    Fields fields() const;

    std::uint16_t mBase = 0;
    std::int64_t mFrames = 0;
    bool mDropFrame = false;
};

}  // namespace Utils
}  // namespace SDK
}  // namespace MXF
