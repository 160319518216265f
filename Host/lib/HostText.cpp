/*
 * Decodes UTF-8 one sequence at a time into code points and appends each as one or two UTF-16
 * units, putting in U+FFFD instead of failing.
 */
#include "HostText.h"

namespace VexiloHost {

std::u16string ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // Length 0 marks a byte that cannot lead a sequence, such as a stray continuation byte.
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t cp = 0xFFFD;
        if (length == 1) {
            cp = lead;
        } else if (length > 1 && i + length <= text.size()) {
            cp = lead & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k) {
                const unsigned char next = static_cast<unsigned char>(text[i + k]);
                if ((next & 0xC0) != 0x80) {
                    cp = 0xFFFD;
                    // Steps over the accepted bytes only, so the offending one is read again as a
                    // lead: E2 41 42 gives U+FFFD, A, B.
                    length = k;
                    break;
                }
                cp = (cp << 6) | (next & 0x3F);
            }
        } else {
            length = 1;
        }
        i += length;
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

}  // namespace VexiloHost
