/*
 * Holds the calculations and record-field access behind the clip information: audio length, HDR
 * text, a frame estimate from the file size, and UTF-16 fields. The functions share no state, and
 * work on their arguments alone.
 */
#include "host/ClipInfoSteps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace Vexilo {

std::int64_t AudioSamplesForDuration(const ClipTiming& timing, std::int32_t sampleRate)
{
    if (timing.mEditRateNumerator == 0 || timing.mEditRateDenominator == 0)
        return 0;
    // Hours of 1001-denominator video at high sample rates come close to the
    // 64-bit range in the product; it is formed in 128 bits.
    const __int128 product =
        static_cast<__int128>(timing.mEditRateDenominator) * timing.mDuration * static_cast<__int128>(sampleRate);
    // The division drops any fraction: one frame at 30000/1001 and 48000 Hz is 1601.6 samples and
    // gives 1601, while 30 frames give 48048.
    return static_cast<std::int64_t>(product / timing.mEditRateNumerator);
}

std::u16string BuildHDRReportText(const float primaries[6], const float whitePoint[2])
{
    std::ostringstream text;
    text << "PQ" << ";" << "RedPrimary=" << primaries[0] << "," << primaries[1] << ";"
         << "GreenPrimary=" << primaries[4] << "," << primaries[5] << ";"
         << "BluePrimary=" << primaries[2] << "," << primaries[3] << ";"
         << "WhitePoint=" << whitePoint[0] << "," << whitePoint[1];
    const std::string narrow = text.str();
    // Widening char by char is enough for ASCII text.
    return std::u16string(narrow.begin(), narrow.end());
}

std::int64_t EstimateFramesFromFileSize(const FileDataLayout& layout)
{
    if (layout.mBitRate < 1 || layout.mEditRateNumerator == 0 || layout.mEditRateDenominator == 0)
        return 0;
    const double framesPerSecond =
        static_cast<double>(layout.mEditRateNumerator) / static_cast<double>(layout.mEditRateDenominator);
    // The frame size starts as an average, then gives way to a constant edit unit size, and that
    // to the measured distance between the first two frames. For example, 50,000,000 bits per
    // second at 25 frames per second gives 250,000 bytes.
    double bytesPerFrame = static_cast<double>(layout.mBitRate) / 8.0 / framesPerSecond;
    if (layout.mConstantEditUnitBytes != 0)
        bytesPerFrame = layout.mConstantEditUnitBytes;
    if (layout.mSecondFrameOffset && *layout.mSecondFrameOffset > layout.mFirstFrameOffset)
        bytesPerFrame = static_cast<double>(*layout.mSecondFrameOffset - layout.mFirstFrameOffset);
    // The size test also keeps the unsigned subtraction below from wrapping.
    if (!(bytesPerFrame > 0.0) || layout.mFileSize <= layout.mFirstFrameOffset)
        return 0;
    const double frames = std::floor(static_cast<double>(layout.mFileSize - layout.mFirstFrameOffset) / bytesPerFrame);
    if (!(frames >= 1.0))
        return 0;
    // Converting a double beyond the 64-bit range is undefined, so such counts are refused.
    if (frames >= 9.0e18)
        return 0;
    const std::int64_t whole = static_cast<std::int64_t>(frames);
    // The rate is cut to whole frames, 29.97 to 29. At 25 frames per second, 100 whole frames give
    // 75, or 1 while the file grows, as 100 - 125 is negative.
    const std::int64_t margin = (layout.mGrowing ? 5 : 1) * static_cast<std::int64_t>(framesPerSecond);
    return std::max<std::int64_t>(1, whole - margin);
}

bool WriteRecordText(void* record, std::size_t offset, std::size_t capacity, std::u16string_view text)
{
    // Without room for even the NUL nothing is written.
    if (capacity == 0)
        return text.empty();
    // One unit is kept for the NUL: with a capacity of 4, "abcdef" is stored as "abc" and the
    // answer is false.
    std::size_t units = std::min(text.size(), capacity - 1);
    // A cut never leaves half of a surrogate pair behind.
    if (units < text.size() && units > 0 && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF)
        --units;
    // The offset counts bytes, whereas the capacity counts UTF-16 units.
    auto* bytes = static_cast<unsigned char*>(record) + offset;
    std::memcpy(bytes, text.data(), units * sizeof(char16_t));
    const char16_t terminator = 0;
    std::memcpy(bytes + units * sizeof(char16_t), &terminator, sizeof terminator);
    return units == text.size();
}

std::u16string ReadRecordText(const void* record, std::size_t offset, std::size_t capacity)
{
    std::u16string text;
    const auto* bytes = static_cast<const unsigned char*>(record) + offset;
    for (std::size_t i = 0; i < capacity; ++i) {
        char16_t unit;
        // Copied bytewise because the field may not be aligned for char16_t.
        std::memcpy(&unit, bytes + i * sizeof(char16_t), sizeof unit);
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

}  // namespace Vexilo
