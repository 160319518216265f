#pragma once
#include <cstdint>
#include <string>

namespace Vexilo {

// The start timecode and tape name of one media file, as the file-information
// request found them; the embedded-names selector reads them back.
struct TimecodeRecord {
    std::u16string mStartTimecode;
    std::u16string mTapeSourceName;
    std::uint32_t mRateNumerator = 0;
    std::uint32_t mRateDenominator = 1;
};

}  // namespace Vexilo
