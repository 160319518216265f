/*
 * Converts UTF-16 text from and to UTF-8 and big-endian bytes, leaving the UTF-8 work to
 * TextConversion.
 */
#include "MXF/SDK/Types/UTF16String.h"

#include "Exceptions/TextConversion.h"

namespace MXF {
namespace SDK {
namespace Types {

UTF16String UTF16String::fromUTF8(const std::string& text) { return UTF16String(TextConversion::toUTF16(text)); }

UTF16String UTF16String::fromBigEndianBytes(const std::uint8_t* bytes, std::size_t count)
{
    std::u16string text;
    text.reserve(count / 2);
    // Testing i + 1 leaves a trailing odd byte unread.
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        const char16_t c = static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]);
        // A zero unit ends the text, so padding after it is dropped. toBigEndianBytes adds no
        // terminator of its own.
        if (c == 0)
            break;
        text.push_back(c);
    }
    return UTF16String(std::move(text));
}

std::string UTF16String::toUTF8() const { return TextConversion::toUTF8(mText); }

std::string UTF16String::toBigEndianBytes() const
{
    std::string out;
    out.reserve(mText.size() * 2);
    for (char16_t c : mText) {
        out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}

}  // namespace Types
}  // namespace SDK
}  // namespace MXF
