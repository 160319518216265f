/*
 * Replaces the occurrences of a substring in place from left to right and answers how many there
 * were, with one template for UTF-16 and byte strings.
 */
#include "brellcore/text/ReplaceInString.h"

namespace brellcore {
namespace text {
namespace {

template <class String, class View>
std::size_t ReplaceAll(String& text, View find, View replacement)
{
    // An empty pattern would match at each position, the end included, so the loop would never
    // finish.
    if (find.empty())
        return 0;
    std::size_t count = 0;
    std::size_t pos = 0;
    while ((pos = text.find(find.data(), pos, find.size())) != String::npos) {
        text.replace(pos, find.size(), replacement.data(), replacement.size());
        // Steps over the inserted text so that it is not searched again: "a" to "aa" in "aba"
        // gives "aabaa" with a count of 2.
        pos += replacement.size();
        ++count;
    }
    return count;
}

}  // namespace

std::size_t ReplaceInString(std::u16string& text, std::u16string_view find, std::u16string_view replacement)
{
    return ReplaceAll(text, find, replacement);
}

std::size_t ReplaceInString(std::string& text, std::string_view find, std::string_view replacement)
{
    return ReplaceAll(text, find, replacement);
}

}  // namespace text
}  // namespace brellcore
