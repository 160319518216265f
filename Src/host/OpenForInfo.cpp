#include "host/OpenForInfo.h"

#include "MXF/SDK/Utils/TimeCode.h"

namespace Vexilo {
namespace {

constexpr std::int64_t kSecondsPerHour = 3600;

// Display codes of the host's time display.
constexpr std::int32_t kDisplay24 = 100;
constexpr std::int32_t kDisplay25 = 101;
constexpr std::int32_t kDisplay2997Drop = 102;
constexpr std::int32_t kDisplay2997NonDrop = 103;
constexpr std::int32_t kDisplay30 = 104;
constexpr std::int32_t kDisplay50 = 105;
constexpr std::int32_t kDisplay5994Drop = 106;
constexpr std::int32_t kDisplay5994NonDrop = 107;
constexpr std::int32_t kDisplay60 = 108;
constexpr std::int32_t kDisplay23976 = 110;
constexpr std::int32_t kDisplay48 = 113;
constexpr std::int32_t kDisplayFrames = 200;

}  // namespace

bool IsSpeculativeIndexing(std::uint32_t editRateNumerator, std::uint32_t editRateDenominator, std::int64_t duration,
                           float thresholdHours, bool growing)
{
    float hours = 0.0f;
    if (editRateNumerator != 0) {
        // The products are taken in floating point: a duration from the file times
        // a 1001 denominator passes 64 bits, and a large numerator times the
        // seconds of an hour passes 32, either of which would flip the decision.
        const double units = static_cast<double>(editRateDenominator) * static_cast<double>(duration);
        const double perHour = static_cast<double>(editRateNumerator) * kSecondsPerHour;
        hours = static_cast<float>(units / perHour);
    }
    return hours > thresholdHours || growing;
}

std::int32_t TimecodeDisplayCode(std::uint32_t base, std::uint32_t rateNumerator, std::uint32_t rateDenominator,
                                 bool dropFrame)
{
    const bool integerRate = rateDenominator != 0 && rateNumerator % rateDenominator == 0;
    switch (base) {
    case 24:
        return integerRate ? kDisplay24 : kDisplay23976;
    case 25:
        return kDisplay25;
    case 30:
        if (integerRate)
            return kDisplay30;
        return dropFrame ? kDisplay2997Drop : kDisplay2997NonDrop;
    case 48:
        return kDisplay48;
    case 50:
        return kDisplay50;
    case 60:
        if (integerRate)
            return kDisplay60;
        return dropFrame ? kDisplay5994Drop : kDisplay5994NonDrop;
    default:
        return base > 60 ? kDisplayFrames : kDisplay2997Drop;
    }
}

std::u16string TimecodeText(std::int64_t startFrames, std::uint32_t base, std::int32_t displayCode)
{
    // Without a base a frame count has no time; a rate of 0 in the file gives none.
    if (base == 0 || base > 0xFFFF)
        return {};
    const bool dropFrame = (displayCode == kDisplay2997Drop || displayCode == kDisplay5994Drop) && base % 30 == 0;
    const MXF::SDK::Utils::TimeCode timecode(static_cast<std::uint16_t>(base), startFrames, dropFrame);
    const std::string text = timecode.toString();
    return std::u16string(text.begin(), text.end());
}

}  // namespace Vexilo
