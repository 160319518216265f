#include <gtest/gtest.h>

#include <limits>

#include "host/OpenForInfo.h"

namespace {

using namespace Vexilo;

TEST(OpenForInfoTest, SpeculativeIndexingByLengthOrGrowth)
{
    const std::int64_t threeHours = 3 * 3600 * 25;
    EXPECT_TRUE(IsSpeculativeIndexing(25, 1, threeHours, 2.0f, false));
    EXPECT_FALSE(IsSpeculativeIndexing(25, 1, threeHours / 2, 2.0f, false));
    EXPECT_TRUE(IsSpeculativeIndexing(25, 1, threeHours / 2, 2.0f, true));
    // Exactly at the threshold is not above it.
    EXPECT_FALSE(IsSpeculativeIndexing(25, 1, 2 * 3600 * 25, 2.0f, false));
    // No rate: no length.
    EXPECT_FALSE(IsSpeculativeIndexing(0, 1, threeHours, 2.0f, false));
    EXPECT_TRUE(IsSpeculativeIndexing(0, 1, threeHours, 2.0f, true));
    // A numerator whose product with 3600 passes 2^31: three hours still count as three.
    const std::uint32_t numerator = 1200000;
    EXPECT_TRUE(IsSpeculativeIndexing(numerator, 1, std::int64_t{numerator} * 3 * 3600, 2.0f, false));
    EXPECT_FALSE(IsSpeculativeIndexing(numerator, 1, std::int64_t{numerator} * 1 * 3600, 2.0f, false));
}

struct DisplayCase {
    std::uint32_t base, numerator, denominator;
    bool drop;
    std::int32_t code;
};

TEST(OpenForInfoTest, DisplayCodeTable)
{
    const DisplayCase cases[] = {
        {24, 24, 1, false, 100},         {24, 24000, 1001, false, 110}, {25, 25, 1, false, 101},
        {30, 30000, 1001, true, 102},    {30, 30000, 1001, false, 103}, {30, 30, 1, true, 104},
        {48, 48, 1, false, 113},         {50, 50, 1, false, 105},       {60, 60000, 1001, true, 106},
        {60, 60000, 1001, false, 107},   {60, 60, 1, false, 108},       {10, 10, 1, false, 102},
        {120, 120, 1, false, 200},       {0, 0, 1, false, 102},
    };
    for (const DisplayCase& c : cases)
        EXPECT_EQ(TimecodeDisplayCode(c.base, c.numerator, c.denominator, c.drop), c.code)
            << c.base << " " << c.numerator << "/" << c.denominator;
}

TEST(OpenForInfoTest, TimecodeTexts)
{
    EXPECT_EQ(TimecodeText(10 * 3600 * 25, 25, 101), u"10:00:00:00");
    EXPECT_EQ(TimecodeText(107892, 30, 102), u"01:00:00;00");
    EXPECT_EQ(TimecodeText(108000, 30, 103), u"01:00:00:00");
    EXPECT_EQ(TimecodeText(86400, 24, 110), u"01:00:00:00");
    EXPECT_EQ(TimecodeText(0, 25, 101), u"00:00:00:00");
    // The drop-frame display only drops frame numbers at a base that has them.
    EXPECT_EQ(TimecodeText(15, 10, 102), u"00:00:01:05");
    EXPECT_EQ(TimecodeText(100, 0, 102), u"");
}

// A SourceClip duration of 2^63 - 1 at a 1001-denominator rate: the product
// with the denominator is beyond 64 bits and must not wrap to a short clip.
TEST(OpenForInfoTest, SpeculativeIndexingForDurationsBeyondSixtyFourBitProducts)
{
    const std::int64_t longest = std::numeric_limits<std::int64_t>::max();
    EXPECT_TRUE(IsSpeculativeIndexing(30000, 1001, longest, 2.0f, false));
    EXPECT_TRUE(IsSpeculativeIndexing(60000, 1001, longest / 2, 2.0f, false));
    EXPECT_FALSE(IsSpeculativeIndexing(30000, 1001, -longest, 2.0f, false));
}

}  // namespace
