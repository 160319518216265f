#include "essence/AVCStreamClassification.h"

#include <limits>

#include "essence/H264Parser.h"

namespace Vexilo {

namespace {

// The start codes that begin in the last bytes of the frame are not looked at.
constexpr std::int32_t kScanMargin = 36;

constexpr std::uint8_t kNalSei = 6;
constexpr std::uint8_t kNalSps = 7;
constexpr std::uint8_t kSeiRecoveryPoint = 6;

constexpr std::int32_t kSonyIntraSlices = 8;
constexpr std::int32_t kPanasonicIntraSlices = 10;

// Long-GOP bit-rate classes by the exact HRD bit rate of the cameras' sets
// (for example 8999680 = 35155 << 8).
struct HrdClassRow {
    std::uint64_t mBitRate;
    std::int32_t mClass;
};

constexpr HrdClassRow kHrdClasses[] = {
    {8999680, 6}, {17999872, 12}, {35999744, 25}, {37499904, 25}, {74999808, 50},
};

std::int32_t ClassOfHrdBitRate(std::uint64_t bitRate)
{
    for (const HrdClassRow& row : kHrdClasses)
        if (row.mBitRate == bitRate)
            return row.mClass;
    return 0;
}

// The bit rate in whole megabits, rounded; the rate may be up to 53 bits wide.
std::int32_t RoundedMegabits(std::uint64_t bitRate)
{
    const std::uint64_t megabits = (bitRate + 100000) / 1000000;
    constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(megabits > kMax ? kMax : megabits);
}

bool IsFourByteStartCode(const std::uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 1; }

}  // namespace

std::uint64_t ClassifyAVCStream(const std::uint8_t* bytes, std::int32_t size, bool longGop, AvcStreamInfo* info)
{
    H264Parser parser;
    std::int32_t slices = 0;
    bool recoveryPoint = false;
    std::uint64_t hrdBitRate = 0;

    if (bytes && size > kScanMargin) {
        const std::int32_t scanEnd = size - kScanMargin;
        std::int32_t p = 0;
        while (p < scanEnd) {
            if (!IsFourByteStartCode(bytes + p)) {
                ++p;
                continue;
            }
            const std::uint8_t type = bytes[p + 4] & 0x1f;
            if (type >= 1 && type <= 5) {
                ++slices;
            } else if (type == kNalSei) {
                if (bytes[p + 5] == kSeiRecoveryPoint)
                    recoveryPoint = true;
            } else if (type == kNalSps) {
                // The set runs on into what follows it; the parser stops where
                // the set ends, and the range stays inside the frame.
                parser.ParseSPS(bytes + p + 5, scanEnd - p);
                hrdBitRate = parser.GetHrdBitRate();
            }
            p += 5;
        }
    }

    AvcStreamInfo found;
    if (info) {
        parser.GetFrameSize(found.mWidth, found.mHeight);
        found.mInterlaced = parser.IsInterlaced();
        found.mBitDepth = parser.GetBitDepth();
        std::int32_t numerator = 0;
        std::int32_t denominator = 1;
        parser.GetFrameRate(numerator, denominator);
        found.mFrameRateNumerator = static_cast<std::uint32_t>(numerator);
        found.mFrameRateDenominator = static_cast<std::uint32_t>(denominator);
    }

    std::uint64_t kind = kAvcStreamUnknown;
    std::int32_t rateClass = 0;
    if (!longGop) {
        if (slices == kSonyIntraSlices)
            kind = kAvcStreamSony;
        else if (slices == kPanasonicIntraSlices)
            kind = kAvcStreamPanasonic;
    } else if (recoveryPoint) {
        kind = kAvcStreamSony;
        rateClass = RoundedMegabits(hrdBitRate);
    } else {
        rateClass = ClassOfHrdBitRate(hrdBitRate);
        kind = rateClass != 0 ? kAvcStreamPanasonic : kAvcStreamUnknown;
        // Progressive 1080 lines at 50 or 59.94 frames a second carry twice the
        // bits of their class.
        const bool highRate = (found.mFrameRateNumerator == 60000 && found.mFrameRateDenominator == 1001) ||
                              (found.mFrameRateNumerator == 50 && found.mFrameRateDenominator == 1);
        if (info && !found.mInterlaced && found.mHeight == 1080 && highRate)
            rateClass /= 2;
    }

    if (info) {
        *info = found;
        info->mKind = kind;
        info->mClass = rateClass;
    }
    return kind;
}

}  // namespace Vexilo
