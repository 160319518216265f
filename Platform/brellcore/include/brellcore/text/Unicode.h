#pragma once
#include <string>
#include <string_view>

#include "brellcore/Export.h"

namespace brellcore {
namespace text {

// Host texts are UTF-16 (char16_t); wchar_t is 32-bit UTF-32 on this platform.
// Every conversion is lossless for valid input. Invalid input (a lone surrogate,
// a malformed UTF-8 sequence, a value above U+10FFFF) becomes U+FFFD, one per
// malformed sequence, so a result is always valid text.
BRELLCORE_API std::string UTF16to8(std::u16string_view text);
BRELLCORE_API std::u16string UTF8to16(std::string_view text);
BRELLCORE_API std::u16string WcharToUTF16(std::wstring_view text);
BRELLCORE_API std::wstring UTF16ToWstring(std::u16string_view text);
// Bytes above 0x7F are not ASCII and become U+FFFD.
BRELLCORE_API std::u16string AsciiToUTF16(std::string_view text);

}  // namespace text
}  // namespace brellcore
