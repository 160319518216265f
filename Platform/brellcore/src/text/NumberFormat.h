#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brellcore {
namespace text {

// Locale-independent number text, shared by NumberToString and the string streams.

// Decimal digits of value, padded with zeros to minDigits (after any minus sign).
std::u16string FormatInteger(std::int64_t value, int minDigits);
std::u16string FormatUnsigned(std::uint64_t value, int minDigits);
// The "%g" form with the given number of significant digits.
std::u16string FormatFloat(double value, int precision);

// Reads the longest number at the start of text (no blanks skipped; a leading
// '+' is allowed). Answers the number of characters used, 0 when none could be
// read or the value does not fit, in which case out is 0.
std::size_t ParseNumberPrefix(std::u16string_view text, std::int64_t& out);
std::size_t ParseNumberPrefix(std::u16string_view text, std::uint64_t& out);
std::size_t ParseNumberPrefix(std::u16string_view text, double& out);

// Number of blank characters (space, tab, line breaks) at the start of text.
std::size_t CountLeadingBlanks(std::u16string_view text);

}  // namespace text
}  // namespace brellcore
