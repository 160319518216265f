/*
 * Checks conversion between numbers and UTF-16 text, and text replacement. StringToNumber accepts
 * a text only as a whole, apart from surrounding blanks, while the input stream takes the longest
 * number prefix and leaves the rest for the next read. In both, a failed integer read sets the
 * output to zero.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "brellcore/text/NumberText.h"
#include "brellcore/text/ReplaceInString.h"
#include "brellcore/text/UTF16StringStream.h"

using namespace brellcore::text;

TEST(NumberText, IntegersWithMinimumDigitsAndFloatsInShortestForm)
{
    EXPECT_EQ(NumberToString(0, 2), u"00");
    EXPECT_EQ(NumberToString(7, 2), u"07");
    EXPECT_EQ(NumberToString(123, 2), u"123");
    // The minimum counts digits and not the sign, so -5 with 3 digits has four characters.
    EXPECT_EQ(NumberToString(-5, 3), u"-005");
    EXPECT_EQ(NumberToString(std::uint64_t{18446744073709551615u}), u"18446744073709551615");
    // Widened to double, 0.3127f is no longer exactly 0.3127. Six significant digits hide the
    // difference, and they also turn 1234567 into 1.23457e+06.
    EXPECT_EQ(NumberToString(static_cast<double>(0.3127f)), u"0.3127");
    EXPECT_EQ(NumberToString(100000.0), u"100000");
    EXPECT_EQ(NumberToString(1234567.0), u"1.23457e+06");
    EXPECT_EQ(NumberToString(0.0000001), u"1e-07");
}

TEST(NumberText, StringToNumberReadsWholeTextsOnly)
{
    struct Case {
        std::u16string text;
        bool ok;
        std::int64_t value;
    };
    // Refused texts include a full-width digit, which is not ASCII, and 2147483648, one more than
    // a 32-bit signed integer can hold.
    const Case cases[] = {
        {u"42", true, 42},     {u"  42\t", true, 42}, {u"+7", true, 7},   {u"-12", true, -12},
        {u"4x", false, 0},     {u"", false, 0},       {u"  ", false, 0},  {u"x4", false, 0},
        {u"1 2", false, 0},    {u"--1", false, 0},    {u"+-1", false, 0}, {u"\uff11", false, 0},
        {u"2147483648", false, 0},
    };
    for (const Case& c : cases) {
        // Starting at 99 shows that a refused text overwrites the value with 0.
        std::int32_t value = 99;
        EXPECT_EQ(StringToNumber(c.text, value), c.ok) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(value, c.value);
    }
    std::uint32_t u = 9;
    EXPECT_FALSE(StringToNumber(u"-1", u));
    EXPECT_FALSE(StringToNumber(u"4294967296", u));
    EXPECT_TRUE(StringToNumber(u"4294967295", u));
    EXPECT_EQ(u, 4294967295u);
    double d = 0;
    EXPECT_TRUE(StringToNumber(u" 3.75 ", d));
    EXPECT_EQ(d, 3.75);
    EXPECT_FALSE(StringToNumber(u"3.1.2", d));
}

TEST(UTF16StringStream, WritesLikeAClassicLocaleStream)
{
    UTF16OStringStream out;
    out << u"x=" << 0.3127f << u',' << 0.329 << u' ' << -3 << u' ' << std::uint64_t{5} << u' ' << true;
    EXPECT_EQ(out.Str(), u"x=0.3127,0.329 -3 5 1");
    UTF16OStringStream precise;
    precise.SetPrecision(3);
    // The precision counts significant digits, not decimals: 3 gives 3.14.
    precise << 3.14159;
    EXPECT_EQ(precise.Str(), u"3.14");
}

TEST(UTF16StringStream, ReadsNumberPrefixesAndStopsAtTheFirstStrangeCharacter)
{
    // The read skips the blanks, takes 12 and stops at "a" without failing. The second read finds
    // no digit, so it fails and stores 0.
    UTF16IStringStream in(u"  12abc");
    std::int32_t value = 0;
    in >> value;
    EXPECT_TRUE(in);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(in.Rest(), u"abc");
    in >> value;
    EXPECT_TRUE(in.Fail());
    EXPECT_EQ(value, 0);

    // A string read stops at a blank, so the spaces around the comma are what separate it from the
    // second number.
    UTF16IStringStream pair(u"0.680 , 0.320");
    float x = 0, y = 0;
    std::u16string comma;
    pair >> x >> comma >> y;
    EXPECT_TRUE(pair);
    EXPECT_FLOAT_EQ(x, 0.68f);
    EXPECT_EQ(comma, u",");
    EXPECT_FLOAT_EQ(y, 0.32f);
    EXPECT_TRUE(pair.AtEnd());

    UTF16IStringStream empty(u"   ");
    std::int64_t big = 5;
    empty >> big;
    EXPECT_TRUE(empty.Fail());
    EXPECT_EQ(big, 0);
}

TEST(ReplaceInString, ReplacesEveryOccurrenceWithoutRescanningReplacements)
{
    std::u16string text = u"Read error in @0 at frame @1 (@0)";
    EXPECT_EQ(ReplaceInString(text, u"@0", u"/m/@1.mxf"), 2u);
    EXPECT_EQ(text, u"Read error in /m/@1.mxf at frame @1 (/m/@1.mxf)");
    std::string narrow = "aaa";
    // Each "a" of the input is replaced once, giving six. Searching the inserted text again would
    // never end.
    EXPECT_EQ(ReplaceInString(narrow, "a", "aa"), 3u);
    EXPECT_EQ(narrow, "aaaaaa");
    // An empty search text matches nothing, so the count is 0.
    EXPECT_EQ(ReplaceInString(narrow, "", "x"), 0u);
}
