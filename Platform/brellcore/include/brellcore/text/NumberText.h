#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "brellcore/Export.h"

namespace brellcore {
namespace text {

// Decimal text of an integer with at least minDigits digits ("00", "01", "-05").
BRELLCORE_API std::u16string NumberToString(std::int32_t value, int minDigits = 1);
BRELLCORE_API std::u16string NumberToString(std::uint32_t value, int minDigits = 1);
BRELLCORE_API std::u16string NumberToString(std::int64_t value, int minDigits = 1);
BRELLCORE_API std::u16string NumberToString(std::uint64_t value, int minDigits = 1);
// The "%g" form with precision significant digits (6 gives "0.3127").
BRELLCORE_API std::u16string NumberToString(double value, int precision = 6);

// Reads the whole text as a decimal number; blanks around it are allowed.
// Answers false, with out set to 0, when the text is not a number of that type
// or the value does not fit.
BRELLCORE_API bool StringToNumber(std::u16string_view text, std::int32_t& out);
BRELLCORE_API bool StringToNumber(std::u16string_view text, std::uint32_t& out);
BRELLCORE_API bool StringToNumber(std::u16string_view text, std::int64_t& out);
BRELLCORE_API bool StringToNumber(std::u16string_view text, std::uint64_t& out);
BRELLCORE_API bool StringToNumber(std::u16string_view text, double& out);
BRELLCORE_API bool StringToNumber(std::u16string_view text, float& out);

}  // namespace text
}  // namespace brellcore
