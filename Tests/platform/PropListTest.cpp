/*
 * Checks a list of named, typed values. Getters return an empty result when the name is absent,
 * the kind differs or the value does not fit. Integers convert between widths and floats between
 * precisions, but nothing crosses between integer, boolean and float. Copies compare equal until
 * one is changed.
 */
#include <gtest/gtest.h>

#include "brellcore/proplist/PropList.h"

using brellcore::proplist::PropList;

TEST(PropList, TypedValuesConvertOnlyWithinTheirKind)
{
    PropList list;
    list.SetInt("DNxHDCompressionID", 1235);
    // 5000000000 is above the 32-bit limit of 2147483647, so only the 64-bit getter can return it.
    list.SetInt64("DNxHDVideoBitrate", 5000000000LL);
    list.SetBool("DecoderParameter_DecodeToFullRange", true);
    list.SetFloat("Jp2kPrimaryRedX", 0.68f);
    list.SetString("Name", u"clip");

    EXPECT_EQ(list.GetInt("DNxHDCompressionID"), 1235);
    EXPECT_EQ(list.GetInt64("DNxHDCompressionID"), 1235);
    EXPECT_EQ(list.GetInt64("DNxHDVideoBitrate"), 5000000000LL);
    EXPECT_FALSE(list.GetInt("DNxHDVideoBitrate"));  // does not fit
    EXPECT_EQ(list.GetBool("DecoderParameter_DecodeToFullRange"), true);
    EXPECT_FALSE(list.GetInt("DecoderParameter_DecodeToFullRange"));
    EXPECT_FLOAT_EQ(*list.GetFloat("Jp2kPrimaryRedX"), 0.68f);
    EXPECT_FLOAT_EQ(static_cast<float>(*list.GetDouble("Jp2kPrimaryRedX")), 0.68f);
    EXPECT_FALSE(list.GetFloat("DNxHDCompressionID"));
    EXPECT_EQ(list.GetString("Name"), u"clip");
    EXPECT_FALSE(list.GetBool("absent"));

    list.SetBool("DNxHDCompressionID", false);  // a new set replaces the type too
    EXPECT_FALSE(list.GetInt("DNxHDCompressionID"));
    // Setting an existing name again adds no entry, so the five names stay five.
    EXPECT_EQ(list.Size(), 5u);
}

TEST(PropList, CopiesAreIndependent)
{
    PropList original;
    original.SetInt("a", 1);
    PropList copy = original;
    EXPECT_EQ(copy, original);
    copy.SetInt("a", 2);
    copy.SetBool("b", true);
    EXPECT_EQ(original.GetInt("a"), 1);
    EXPECT_FALSE(original.Has("b"));
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy.Names(), (std::vector<std::string>{"a", "b"}));
}
