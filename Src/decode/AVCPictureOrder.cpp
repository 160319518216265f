/*
 * Works out the order in which the coded pictures of an H.264 buffer are shown and renumbers
 * frames to match. AVCPictureOrderCounts scans each unit for parameter sets and its first slice;
 * parser and counter state carry over from unit to unit, so units must come in decoding order.
 * OrderFramesByPictureOrder takes those counts, one for each unit, and rearranges frame numbers
 * inside each GOP.
 */
#include "decode/AVCPictureOrder.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "essence/H264Parser.h"

namespace Vexilo {

namespace {

constexpr std::uint8_t kNalSliceNonIDR = 1;
constexpr std::uint8_t kNalSliceIDR = 5;
constexpr std::uint8_t kNalSps = 7;

// Tracks the most significant part of picture order counts of type 0 (8.2.1.1).
struct PicOrderCounter {
    std::int64_t mPrevMsb = 0;
    std::int64_t mPrevLsb = 0;

    // The slice carries only the low part, so a large jump is read as a wrap. With maxLsb 16, lsb
    // 2 after 14 falls by 12, so msb becomes 16 and the count 18; lsb 14 after that 2 rises by 12,
    // so msb returns to 0 and the count is 14.
    std::int64_t Next(std::int64_t lsb, std::int64_t maxLsb, bool idr, bool reference)
    {
        if (idr)
            mPrevMsb = mPrevLsb = 0;
        std::int64_t msb = mPrevMsb;
        if (lsb < mPrevLsb && mPrevLsb - lsb >= maxLsb / 2)
            msb += maxLsb;
        else if (lsb > mPrevLsb && lsb - mPrevLsb > maxLsb / 2)
            msb -= maxLsb;
        // Non-reference pictures leave the base alone, so the next count is still measured from
        // the last reference picture.
        if (reference) {
            mPrevMsb = msb;
            mPrevLsb = lsb;
        }
        return msb + lsb;
    }
};

}  // namespace

std::vector<std::int64_t> AVCPictureOrderCounts(const std::uint8_t* buffer, std::uint64_t size,
                                                const std::vector<AVCCodedUnit>& units)
{
    H264Parser parser;
    PicOrderCounter counter;
    std::vector<std::int64_t> counts;
    counts.reserve(units.size());
    for (const AVCCodedUnit& unit : units) {
        // The length must fit the signed 32-bit offsets used below. One bad unit empties the whole
        // result, because a shorter list would no longer line up with the units.
        if (!buffer || unit.mBegin > unit.mEnd || unit.mEnd > size ||
            unit.mEnd - unit.mBegin > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return {};
        const std::uint8_t* bytes = buffer + unit.mBegin;
        const std::int32_t length = static_cast<std::int32_t>(unit.mEnd - unit.mBegin);
        bool counted = false;
        for (std::int32_t p = 0; p + 3 < length && !counted; ++p) {
            if (bytes[p] != 0 || bytes[p + 1] != 0 || bytes[p + 2] != 1)
                continue;
            const std::uint8_t header = bytes[p + 3];
            const std::uint8_t type = header & 0x1f;
            const std::uint8_t* payload = bytes + p + 4;
            const std::int32_t rest = length - p - 4;
            if (type == kNalSps) {
                parser.ParseSPS(payload, rest);
            } else if (type == kNalSliceNonIDR || type == kNalSliceIDR) {
                const bool idr = type == kNalSliceIDR;
                if (!parser.ParseSliceOrder(payload, rest, idr))
                    return {};
                const std::int32_t countType = parser.GetPicOrderCntType();
                if (countType == 2) {
                    // The count is the unit's own index, which keeps decoding order.
                    counts.push_back(static_cast<std::int64_t>(counts.size()));
                } else if (countType == 0) {
                    const H264SliceHeader& slice = parser.GetState().mSlice;
                    counts.push_back(counter.Next(slice.mPicOrderCntLsb, parser.GetMaxPicOrderCntLsb(), idr,
                                                  (header & 0x60) != 0));
                } else {
                    return {};
                }
                counted = true;
            }
            // Together with the loop's own step this moves three bytes, past the start code.
            p += 2;
        }
        if (!counted)
            return {};
    }
    return counts;
}

void OrderFramesByPictureOrder(std::vector<std::int64_t>& frames, const std::vector<AVCCodedUnit>& units,
                               const std::vector<std::int64_t>& counts)
{
    if (frames.size() != units.size() || counts.size() != units.size())
        return;
    std::size_t begin = 0;
    while (begin < units.size()) {
        std::size_t end = begin + 1;
        // Units ahead of the first key frame form a group of their own.
        while (end < units.size() && !units[end].mKeyFrame)
            ++end;
        std::vector<std::size_t> shown(end - begin);
        std::iota(shown.begin(), shown.end(), begin);
        std::stable_sort(shown.begin(), shown.end(),
                         [&](std::size_t a, std::size_t b) { return counts[a] < counts[b]; });
        std::vector<std::int64_t> numbers(frames.begin() + static_cast<std::ptrdiff_t>(begin),
                                          frames.begin() + static_cast<std::ptrdiff_t>(end));
        std::sort(numbers.begin(), numbers.end());
        // Frames 10, 11, 12, 13 with counts 0, 6, 2, 4 become 10, 13, 11, 12.
        for (std::size_t i = 0; i < shown.size(); ++i)
            frames[shown[i]] = numbers[i];
        begin = end;
    }
}

}  // namespace Vexilo
