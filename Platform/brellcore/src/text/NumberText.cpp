/*
 * Strict conversion between numbers and text on top of the NumberFormat helpers. StringToNumber
 * parses into the widest type of the same kind, demands that the whole text is used up apart from
 * blanks at either end, and checks the range before narrowing. On failure it answers false and
 * leaves 0 in out.
 */
#include "brellcore/text/NumberText.h"

#include <limits>

#include "text/NumberFormat.h"

namespace brellcore {
namespace text {
namespace {

// The whole text, blanks aside, must be the number.
template <class Wide>
bool ParseWhole(std::u16string_view text, Wide& value)
{
    const std::size_t start = CountLeadingBlanks(text);
    text.remove_prefix(start);
    const std::size_t used = ParseNumberPrefix(text, value);
    if (used == 0)
        return false;
    text.remove_prefix(used);
    // Whatever follows the number must be blank to the end: " 42 " passes, while "42x" and "42 7"
    // do not.
    return CountLeadingBlanks(text) == text.size();
}

template <class Narrow, class Wide>
bool ParseInto(std::u16string_view text, Narrow& out)
{
    out = 0;
    Wide value = 0;
    if (!ParseWhole(text, value))
        return false;
    // The comparison is made in Wide because the excess would be lost after the cast: "4294967296"
    // for a uint32_t is refused instead of becoming 0. lowest() is used since min() of a
    // floating-point type is its smallest positive normal value, which would shut out negative
    // numbers and zero.
    if (value < static_cast<Wide>(std::numeric_limits<Narrow>::lowest()) ||
        value > static_cast<Wide>(std::numeric_limits<Narrow>::max()))
        return false;
    out = static_cast<Narrow>(value);
    return true;
}

}  // namespace

std::u16string NumberToString(std::int32_t value, int minDigits) { return FormatInteger(value, minDigits); }
std::u16string NumberToString(std::uint32_t value, int minDigits) { return FormatUnsigned(value, minDigits); }
std::u16string NumberToString(std::int64_t value, int minDigits) { return FormatInteger(value, minDigits); }
std::u16string NumberToString(std::uint64_t value, int minDigits) { return FormatUnsigned(value, minDigits); }
std::u16string NumberToString(double value, int precision) { return FormatFloat(value, precision); }

bool StringToNumber(std::u16string_view text, std::int32_t& out) { return ParseInto<std::int32_t, std::int64_t>(text, out); }
bool StringToNumber(std::u16string_view text, std::uint32_t& out) { return ParseInto<std::uint32_t, std::uint64_t>(text, out); }
bool StringToNumber(std::u16string_view text, std::int64_t& out) { return ParseInto<std::int64_t, std::int64_t>(text, out); }
bool StringToNumber(std::u16string_view text, std::uint64_t& out) { return ParseInto<std::uint64_t, std::uint64_t>(text, out); }
bool StringToNumber(std::u16string_view text, double& out) { return ParseInto<double, double>(text, out); }
// Going through double lets the range check refuse "1e39", which is above the largest float.
bool StringToNumber(std::u16string_view text, float& out) { return ParseInto<float, double>(text, out); }

}  // namespace text
}  // namespace brellcore
