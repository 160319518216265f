#pragma once
#include <cstdint>

#include "MXF/SDK/Export.h"

namespace MXF {
namespace SDK {
namespace Types {

// A ratio of two signed 32-bit integers as MXF stores edit rates and aspect ratios.
struct MXFSDK_API Rational {
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;

    constexpr Rational() = default;
    constexpr Rational(std::int32_t num, std::int32_t den) : numerator(num), denominator(den) {}

    bool isValid() const { return denominator != 0; }
    double toDouble() const { return denominator ? static_cast<double>(numerator) / denominator : 0.0; }
    // The same ratio in lowest terms with a positive denominator; 0/0 stays 0/0.
    Rational normalised() const;

    // Exact field comparison: 50/2 and 25/1 differ here; compare normalised() values
    // to compare ratios.
    bool operator==(const Rational& other) const
    {
        return numerator == other.numerator && denominator == other.denominator;
    }
    bool operator!=(const Rational& other) const { return !(*this == other); }
};

}  // namespace Types
}  // namespace SDK
}  // namespace MXF
