/*
 * Converts between UTF-8 and UTF-16 by decoding one code point at a time and encoding it in the
 * other form. Malformed input is replaced and the loop goes on, so neither function reports an
 * error. They share no state.
 */
#include "Exceptions/TextConversion.h"

namespace MXF {
namespace SDK {
namespace Types {
namespace TextConversion {

std::u16string toUTF16(const std::string& text)
{
    std::u16string out;
    // One UTF-16 unit per input byte is enough: even a four-byte sequence yields just two units.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // These defaults stand when no branch below matches, so one bad byte is replaced and
        // decoding resumes at the next. The bytes E2 82 41 give two U+FFFD and then the letter A.
        char32_t cp = 0xFFFD;
        std::size_t n = 1;
        // The range is tested before the byte is read, so a sequence cut off by the end of the
        // string counts as malformed.
        auto cont = [&](std::size_t k) {
            return i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        };
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 && cont(1)) {
            cp = ((c & 0x1F) << 6) | (text[i + 1] & 0x3F);
            n = 2;
        } else if ((c >> 4) == 0xE && cont(1) && cont(2)) {
            // E2 82 AC gives 0x2000, 0x80 and 0x2C, together U+20AC.
            cp = ((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
            n = 3;
        } else if ((c >> 3) == 0x1E && cont(1) && cont(2) && cont(3)) {
            cp = ((c & 0x07) << 18) | ((text[i + 1] & 0x3F) << 12) | ((text[i + 2] & 0x3F) << 6) |
                 (text[i + 3] & 0x3F);
            n = 4;
        }
        i += n;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // U+1F600 becomes 0xF600 after the subtraction; its upper ten bits give D83D and its
            // lower ten DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else if (cp > 0x10FFFF) {
            // Four bytes can encode values up to 0x1FFFFF, but surrogate pairs reach only
            // 0x10FFFF.
            out.push_back(u'\uFFFD');
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string toUTF8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // The increment consumes the low surrogate as well, so the loop does not meet it again
            // as an unpaired one.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace TextConversion
}  // namespace Types
}  // namespace SDK
}  // namespace MXF
