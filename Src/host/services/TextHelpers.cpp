/*
 * Searches UTF-16 text for a part by trying each start position and comparing ASCII-folded units.
 */
#include "host/services/TextHelpers.h"

namespace Vexilo {
namespace {

char16_t LowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

}  // namespace

bool ContainsIgnoringAsciiCase(std::u16string_view text, std::u16string_view part)
{
    if (text.empty())
        return false;
    if (part.size() > text.size())
        return false;
    // The last start tried is text.size() - part.size(), so text[start + i] stays in range: 3
    // units in 5 give starts 0 to 2.
    for (std::size_t start = 0; start + part.size() <= text.size(); ++start) {
        std::size_t i = 0;
        while (i < part.size() && LowerAscii(text[start + i]) == LowerAscii(part[i]))
            ++i;
        if (i == part.size())
            return true;
    }
    return false;
}

}  // namespace Vexilo
