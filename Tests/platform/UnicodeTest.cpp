/*
 * Checks the conversions between UTF-8, UTF-16 and wide strings, and case folding on UTF-16. Valid
 * text must survive the round trip unchanged. Malformed input never fails a call: each bad piece
 * turns into U+FFFD and the text around it is kept.
 */
#include <gtest/gtest.h>

#include <string>

#include "brellcore/text/FoldCase.h"
#include "brellcore/text/Unicode.h"

using namespace brellcore::text;

TEST(Unicode, ValidTextRoundTripsLosslessly)
{
    struct Case {
        std::u16string utf16;
        std::string utf8;
    };
    // The cases sit at the edges of the encoded lengths: U+07FF is the last two-byte character,
    // U+FFFF the last with three, U+10000 the first to need a surrogate pair. The NUL case is
    // built with a count because a plain literal would end at the NUL.
    const Case cases[] = {
        {u"", ""},
        {u"A/b.mxf", "A/b.mxf"},
        {u"\u00e9", "\xC3\xA9"},
        {u"\u20ac", "\xE2\x82\xAC"},
        {u"\uffff", "\xEF\xBF\xBF"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {u"x\U00010000y\u07ffz", "x\xF0\x90\x80\x80y\xDF\xBFz"},
        {std::u16string(1, u'\0') + u"a", std::string(1, '\0') + "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UTF16to8(c.utf16), c.utf8);
        EXPECT_EQ(UTF8to16(c.utf8), c.utf16);
        EXPECT_EQ(WcharToUTF16(UTF16ToWstring(c.utf16)), c.utf16);
    }
    // One wide character per code point is expected, which takes a wchar_t wider than 16 bits.
    EXPECT_EQ(UTF16ToWstring(u"\U0001F600"), std::wstring(1, static_cast<wchar_t>(0x1F600)));
}

TEST(Unicode, InvalidUTF16BecomesReplacementCharacters)
{
    const std::string kFFFD = "\xEF\xBF\xBD";
    EXPECT_EQ(UTF16to8(std::u16string{0xD800}), kFFFD);
    EXPECT_EQ(UTF16to8(std::u16string{0xDC00, u'a'}), kFFFD + "a");
    EXPECT_EQ(UTF16to8(std::u16string{u'a', 0xD83D}), "a" + kFFFD);
    // The first high surrogate is followed by another, so it alone is replaced; decoding must
    // resume at the second, which pairs with 0xDE00.
    EXPECT_EQ(UTF16to8(std::u16string{0xD83D, 0xD83D, 0xDE00}), kFFFD + "\xF0\x9F\x98\x80");
    EXPECT_EQ(UTF16ToWstring(std::u16string{0xDE00}), std::wstring(1, static_cast<wchar_t>(0xFFFD)));
}

TEST(Unicode, InvalidUTF8BecomesOneReplacementPerBadSequence)
{
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    // A truncated but so far valid prefix such as E2 82 gives one replacement. In E0 80 AF the
    // second byte is already not allowed after E0, so each of the three bytes is replaced
    // separately.
    const Case cases[] = {
        {"\x80", u"\ufffd"},
        {"\xC0\xAF", u"\ufffd\ufffd"},              // overlong '/'
        {"\xE0\x80\xAF", u"\ufffd\ufffd\ufffd"},    // overlong
        {"\xED\xA0\x80", u"\ufffd\ufffd\ufffd"},    // encoded surrogate
        {"\xF4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},  // above U+10FFFF
        {"a\xE2\x82", u"a\ufffd"},                  // cut short
        {"\xE2\x82x", u"\ufffdx"},
        {"\xFF\xFE", u"\ufffd\ufffd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UTF8to16(c.utf8), c.utf16) << "input length " << c.utf8.size();
    EXPECT_EQ(WcharToUTF16(std::wstring(1, static_cast<wchar_t>(0x110000))), u"\ufffd");
    EXPECT_EQ(WcharToUTF16(std::wstring(1, static_cast<wchar_t>(0xD800))), u"\ufffd");
    // Bytes above 0x7F are replaced, not read as Latin-1.
    EXPECT_EQ(AsciiToUTF16("ab\xE9"), u"ab\ufffd");
}

TEST(FoldCase, FoldsLettersOfTheCommonScriptsAndLeavesTheRest)
{
    EXPECT_EQ(FoldCase(u"_INVERTALPHA"), FoldCase(u"_InvertAlpha"));
    EXPECT_EQ(FoldCase(u"/Card/CONTENTS/Clip001.MXF"), u"/card/contents/clip001.mxf");
    // U+00D7 lies among the accented capitals but is no letter, so a blanket offset over that
    // range would damage it.
    EXPECT_EQ(FoldCase(u"\u00c9COLE \u0178 \u0141\u00d7"), u"\u00e9cole \u00ff \u0142\u00d7");
    // Final sigma U+03C2 folds to U+03C3 as well, so both lower-case forms compare equal.
    EXPECT_EQ(FoldCase(u"\u03a3\u03c2\u0391"), u"\u03c3\u03c3\u03b1");
    EXPECT_EQ(FoldCase(u"\u0416\u0401"), u"\u0436\u0451");
    EXPECT_EQ(FoldCase(u"\uff21\u65e5"), u"\uff41\u65e5");
    EXPECT_EQ(FoldCase(std::u16string{0xD83D, 0xDE00}), (std::u16string{0xD83D, 0xDE00}));
}
