/*
 * Checks JSON in both directions. Text is parsed into a tree of boost::any values that typed
 * getters read, and trees built with the add and append helpers are written back as UTF-8 or
 * UTF-16. Malformed or too deeply nested text gives an empty pointer, whereas a value that cannot
 * be written throws.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "brellcore/json/JSON.h"

using namespace brellcore::json;

TEST(JSON, ParsesEveryKindOfValue)
{
    JSONValuePtr root = JSONParse(
        u"{\"SerializerWrappedObject\":{\"mVersion\":1,\"mVideoFileName\":\"A001C\u00e9.MXF\","
        u"\"mAudioFileNames\":[\"a.mxf\",\"b.mxf\"],\"ratio\":0.5,\"big\":18446744073709551615,"
        u"\"neg\":-3,\"ok\":true,\"none\":null}}");
    ASSERT_TRUE(root);
    ASSERT_TRUE(ObjectHasProperty(*root, u"SerializerWrappedObject"));
    // GetVariantInObject returns a null pointer when it finds nothing, so each dereference here
    // relies on the member being present in the text above.
    const boost::any& object = *GetVariantInObject(*root, u"SerializerWrappedObject");

    double version = 0;
    ASSERT_TRUE(GetJSONNumber(*GetVariantInObject(object, u"mVersion"), version));
    EXPECT_EQ(version, 1.0);
    EXPECT_EQ(*GetJSONText(*GetVariantInObject(object, u"mVideoFileName")), u"A001C\u00e9.MXF");
    const JSONArray* audio = GetJSONArray(*GetVariantInObject(object, u"mAudioFileNames"));
    ASSERT_TRUE(audio);
    ASSERT_EQ(audio->size(), 2u);
    EXPECT_EQ(*GetJSONText((*audio)[1]), u"b.mxf");
    std::int64_t neg = 0;
    EXPECT_TRUE(GetJSONInteger(*GetVariantInObject(object, u"neg"), neg));
    EXPECT_EQ(neg, -3);
    // 18446744073709551615 does not fit a signed 64-bit integer and is held as std::uint64_t.
    // any_cast needs that exact type and throws on any other.
    EXPECT_EQ(boost::any_cast<std::uint64_t>(*GetVariantInObject(object, u"big")), UINT64_MAX);
    bool ok = false;
    EXPECT_TRUE(GetJSONBool(*GetVariantInObject(object, u"ok"), ok));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(IsJSONNull(*GetVariantInObject(object, u"none")));
    EXPECT_FALSE(ObjectHasProperty(object, u"missing"));
    // Looking up a member in a value that is not an object gives null too.
    EXPECT_EQ(GetVariantInObject(*GetVariantInObject(object, u"ok"), u"x"), nullptr);
}

TEST(JSON, MalformedTextGivesAnEmptyPointer)
{
    const char* const cases[] = {
        "", " ", "{", "}", "{\"a\":}", "{\"a\" 1}", "[1,]", "nul", "{\"a\":1}x", "'a'", "{a:1}",
        "\"unterminated", "[\"\\u12\"]", "\xFF",
    };
    for (const char* text : cases)
        EXPECT_FALSE(JSONParse(std::string_view(text))) << text;
    EXPECT_TRUE(JSONParse(std::string_view("[]")));
    EXPECT_TRUE(JSONParse(std::string_view(" 3 ")));
}

TEST(JSON, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_FALSE(JSONParse(std::string_view(deep)));
    // Nesting of exactly kMaxJSONDepth is still accepted, so the limit is inclusive.
    const std::string fine = std::string(kMaxJSONDepth, '[') + std::string(kMaxJSONDepth, ']');
    EXPECT_TRUE(JSONParse(std::string_view(fine)));
}

TEST(JSON, WritesMembersInTheOrderAdded)
{
    boost::any object = MakeJSONObject();
    EXPECT_TRUE(AddToObject(object, u"mVersion", 2));
    EXPECT_TRUE(AddToObject(object, u"mOffsetInShot", std::int64_t{-1}));
    EXPECT_TRUE(AddToObject(object, u"name", std::u16string(u"\u00e9\"x\"")));
    boost::any list = MakeJSONArray();
    EXPECT_TRUE(AppendToArray(list, std::string("a")));
    EXPECT_TRUE(AppendToArray(list, 0.25));
    // An empty boost::any is written as null.
    EXPECT_TRUE(AppendToArray(list, boost::any()));
    EXPECT_TRUE(AddToObject(object, u"list", list));
    EXPECT_TRUE(AddToObject(object, u"flag", false));
    // The member keeps its first place in the output, now with 1 in place of 2.
    EXPECT_TRUE(AddToObject(object, u"mVersion", 1u));  // replaces in place
    // The helpers return false when the target is of the wrong kind: an object cannot be appended
    // to, and an array takes no keys.
    EXPECT_FALSE(AppendToArray(object, 1));
    EXPECT_FALSE(AddToObject(list, u"k", 1));

    const std::string expected =
        "{\"mVersion\":1,\"mOffsetInShot\":-1,\"name\":\"\xC3\xA9\\\"x\\\"\",\"list\":[\"a\",0.25,null],\"flag\":false}";
    EXPECT_EQ(GetJSONUTF8String(object), expected);
    EXPECT_EQ(GetJSONString(object), u"{\"mVersion\":1,\"mOffsetInShot\":-1,\"name\":\"\u00e9\\\"x\\\"\",\"list\":[\"a\",0.25,null],\"flag\":false}");

    // Parsing the output and writing it again must give the same text, which holds only if member
    // order and number forms survive.
    JSONValuePtr again = JSONParse(expected);
    ASSERT_TRUE(again);
    EXPECT_EQ(GetJSONUTF8String(*again), expected);
}

TEST(JSON, WritingAnUnsupportedTypeThrows)
{
    boost::any object = MakeJSONObject();
    // Adding the vector raises nothing. The type is first refused when the tree is written.
    AddToObject(object, u"bad", std::vector<int>{1});
    EXPECT_THROW(GetJSONUTF8String(object), std::invalid_argument);
}
