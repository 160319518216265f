#include "ChromaTaps.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace Quenza {

namespace {

// Weights are worked in units of 2^-54 and distances in units of 2^-30 source
// rows, as the scaler works them, so that rounding falls where it does there.
constexpr std::int64_t kOne = std::int64_t(1) << 54;
constexpr std::int64_t kDistanceOne = std::int64_t(1) << 30;
// Taps whose summed magnitude stays below this share of one are dropped.
constexpr double kNegligible = 0.002 * static_cast<double>(kOne);
// The weights the filter hands on sum to this.
constexpr std::int64_t kUnit = 1 << 12;

using Row = std::array<std::int64_t, 8>;

// The bicubic kernel with B = 0 and C = 0.6 at distance d, in fixed point.
std::int64_t Bicubic(std::int64_t d)
{
    const std::int64_t b = 0;
    const std::int64_t c = static_cast<std::int64_t>(0.6 * (1 << 24));
    if (d >= 2 * kDistanceOne)
        return 0;
    const std::int64_t d2 = (d * d) >> 30;
    const std::int64_t d3 = (d2 * d) >> 30;
    if (d < kDistanceOne)
        return (12 * (1 << 24) - 9 * b - 6 * c) * d3 + (-18 * (1 << 24) + 12 * b + 6 * c) * d2 +
               (6 * (1 << 24) - 2 * b) * kDistanceOne;
    return (-b - 6 * c) * d3 + (6 * b + 30 * c) * d2 + (-12 * b - 48 * c) * d + (8 * b + 24 * c) * kDistanceOne;
}

// Integer division rounding halves away from zero.
std::int64_t RoundedDiv(std::int64_t a, std::int64_t b)
{
    return (a > 0 ? a + (b >> 1) : a - (b >> 1)) / b;
}

}  // namespace

bool MakeChromaTaps(int rows, ChromaTaps& taps)
{
    if (rows <= 0)
        return false;
    const int sources = (rows + 1) / 2;
    // Source rows per destination row, 16.16, rounded.
    const std::int64_t step = ((std::int64_t(sources) << 16) + (rows >> 1)) / rows;

    std::vector<int> first(static_cast<std::size_t>(rows));
    std::vector<Row> weight(static_cast<std::size_t>(rows), Row{});
    int window = 1;
    if (std::llabs(step - 0x10000) < 10) {
        // One chroma row per row: copied.
        for (int r = 0; r < rows; ++r) {
            first[r] = r;
            weight[r][0] = kOne;
        }
    } else {
        window = std::max(1, std::min(5, sources - 2));
        // The centre of destination row r in source rows, units of 2^-17;
        // both sides put chroma half a luma row below the first luma row.
        std::int64_t centre = step - 0x10000;
        for (int r = 0; r < rows; ++r, centre += 2 * step) {
            // C division (towards zero) as the scaler does it.
            const int start = static_cast<int>((centre - (window - 2) * (std::int64_t(1) << 16)) / (1 << 17));
            first[r] = start;
            for (int k = 0; k < window; ++k) {
                const std::int64_t d = std::llabs(std::int64_t(start + k) * (1 << 17) - centre) << 13;
                weight[r][k] = Bicubic(d);
            }
        }
    }

    // Negligible taps dropped: leading ones by moving the window down (while
    // windows stay in increasing order), trailing ones by narrowing it.
    int used = 0;
    for (int r = rows - 1; r >= 0; --r) {
        Row& w = weight[r];
        std::int64_t dropped = 0;
        for (int k = 0; k < window; ++k) {
            dropped += std::llabs(w[0]);
            if (static_cast<double>(dropped) > kNegligible)
                break;
            if (r < rows - 1 && first[r] >= first[r + 1])
                break;
            std::rotate(w.begin(), w.begin() + 1, w.begin() + window);
            w[window - 1] = 0;
            ++first[r];
        }
        int width = window;
        std::int64_t trailing = 0;
        for (int k = window - 1; k > 0; --k) {
            trailing += std::llabs(w[k]);
            if (static_cast<double>(trailing) > kNegligible)
                break;
            --width;
        }
        used = std::max(used, width);
    }
    // The scaler rounds its vertical filters up to an even length on this
    // processor family (a single tap stays single).
    const int size = used == 1 ? 1 : (used + 1) & ~1;
    if (size > ChromaTaps::kTaps)
        return false;
    for (Row& w : weight)
        std::fill(w.begin() + size, w.end(), 0);

    // Windows reaching past the first or last chroma row are moved inside and
    // the weights of the rows outside given to the edge row.
    for (int r = 0; r < rows; ++r) {
        Row& w = weight[r];
        if (first[r] < 0) {
            for (int k = 1; k < size; ++k) {
                const int to = std::max(k + first[r], 0);
                w[to] += w[k];
                w[k] = 0;
            }
            first[r] = 0;
        }
        if (first[r] + size > sources) {
            const int shift = first[r] + std::min(size - sources, 0);
            std::int64_t outside = 0;
            for (int k = size - 1; k >= 0; --k) {
                if (first[r] + k >= sources) {
                    outside += w[k];
                    w[k] = 0;
                }
            }
            for (int k = size - 1; k >= 0; --k)
                w[k] = k < shift ? 0 : w[k - shift];
            first[r] -= shift;
            w[sources - 1 - first[r]] += outside;
        }
    }

    // Integer weights summing to kUnit, each rounding error carried on to the next tap.
    taps.chromaRows = sources;
    taps.rows = rows;
    taps.first = std::move(first);
    taps.weights.assign(static_cast<std::size_t>(rows) * ChromaTaps::kTaps, 0);
    for (int r = 0; r < rows; ++r) {
        const Row& w = weight[r];
        std::int64_t sum = 0;
        for (int k = 0; k < size; ++k)
            sum += w[k];
        sum = (sum + kUnit / 2) / kUnit;
        if (sum == 0)
            sum = 1;
        std::int64_t carry = 0;
        for (int k = 0; k < size; ++k) {
            const std::int64_t v = w[k] + carry;
            const std::int64_t q = RoundedDiv(v, sum);
            taps.weights[static_cast<std::size_t>(r) * ChromaTaps::kTaps + k] = static_cast<std::int16_t>(q);
            carry = v - q * sum;
        }
    }
    return true;
}

}  // namespace Quenza
