#include "MXF/SDK/Types/Rational.h"

#include <numeric>

namespace MXF {
namespace SDK {
namespace Types {

Rational Rational::normalised() const
{
    if (denominator == 0)
        return *this;
    std::int64_t num = numerator;
    std::int64_t den = denominator;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const std::int64_t g = std::gcd(num < 0 ? -num : num, den);
    if (g > 1) {
        num /= g;
        den /= g;
    }
    // Only INT32_MIN/-1 cannot be represented; keep the original fields then.
    if (num > INT32_MAX || num < INT32_MIN || den > INT32_MAX)
        return *this;
    return Rational(static_cast<std::int32_t>(num), static_cast<std::int32_t>(den));
}

}  // namespace Types
}  // namespace SDK
}  // namespace MXF
