/*
 * Runs a table of text and part pairs through ContainsIgnoringAsciiCase, which must find the part
 * anywhere in the text with A to Z folded.
 */
#include <gtest/gtest.h>

#include "host/services/TextHelpers.h"

TEST(ContainsIgnoringAsciiCase, Cases)
{
    struct Case {
        const char16_t* text;
        const char16_t* part;
        bool expected;
    };
    // An empty part is found in "a" but not in an empty text. "aaab" with "aab" needs the search
    // to start over at the second letter after a partial match at the first.
    const Case cases[] = {
        {u"Material Package", u"material package", true},
        {u"The MATERIAL PACKAGE of a clip", u"Material Package", true},
        {u"Material Packag", u"material package", false},
        {u"abc", u"abcd", false},
        {u"a", u"", true},
        {u"", u"", false},
        {u"", u"a", false},
        // Only A to Z fold; other letters compare as they are.
        {u"\u00c4rger", u"\u00e4rger", false},
        {u"[x]", u"{X}", false},
        {u"aaab", u"aab", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Vexilo::ContainsIgnoringAsciiCase(c.text, c.part), c.expected)
            << std::u16string(c.text).size() << " / " << std::u16string(c.part).size();
}
