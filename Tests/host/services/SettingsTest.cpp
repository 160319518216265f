/*
 * Pins down how the typed getters turn the text entries of the debug database into flags, integers
 * and floats. Each test puts text into the process-wide DebugDatabase instance, or leaves a key
 * out, and reads it through a getter. The default applies to an absent key only; an entry that is
 * present but cannot be parsed gives false or zero. Because the instance is shared, the fixture
 * clears it after each of its tests.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "brellcore/debug/DebugDatabase.h"
#include "host/services/SettingKeys.h"
#include "host/services/Settings.h"

using brellcore::debug::DebugDatabase;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void TearDown() override { DebugDatabase::Instance().Clear(); }
    static void Set(const char* value) { DebugDatabase::Instance().SetEntry("Test.Key", value); }
};

}  // namespace

TEST_F(SettingsTest, FlagIsTrueOnlyForTheExactText)
{
    struct Case {
        const char* text;
        bool expected;
    };
    for (const Case& c : {Case{"true", true}, Case{"True", false}, Case{"TRUE", false}, Case{"1", false},
                          Case{"true ", false}, Case{" true", false}, Case{"", false}, Case{"false", false}}) {
        Set(c.text);
        // The default is the opposite of the expected answer, so a getter that fell back to it
        // would fail: for "True" the default is true and the answer must be false.
        EXPECT_EQ(Vexilo::GetDebugFlag(DebugDatabase::Instance(), "Test.Key", !c.expected), c.expected)
            << "'" << c.text << "'";
    }
}

TEST_F(SettingsTest, AbsentKeysGiveTheDefault)
{
    auto& db = DebugDatabase::Instance();
    EXPECT_TRUE(Vexilo::GetDebugFlag(db, Vexilo::kSettingEnable, true));
    EXPECT_FALSE(Vexilo::GetDebugFlag(db, Vexilo::kSettingEatsEverything, false));
    EXPECT_EQ(Vexilo::GetDebugInt(Vexilo::kSettingReadBlockSizeKB, 1024), 1024);
    EXPECT_EQ(Vexilo::GetDebugInt(Vexilo::kSettingCaptionScanStepWidth, -3), -3);
    EXPECT_FLOAT_EQ(Vexilo::GetDebugFloat(db, Vexilo::kSettingSpeculativeIndexingThreshold, 2.0f), 2.0f);
    EXPECT_FLOAT_EQ(Vexilo::GetDebugFloat(db, "Test.Absent", 0.1f), 0.1f);
    // This getter takes no default: without an entry it answers false, and it sees the entry set
    // afterwards, so the first answer is not kept.
    EXPECT_FALSE(Vexilo::IsCaptioningSmartRenderEnabled());
    db.SetEntry(Vexilo::kSettingCaptioningSmartRender, "true");
    EXPECT_TRUE(Vexilo::IsCaptioningSmartRenderEnabled());
}

TEST_F(SettingsTest, IntegersParseLikeStrtol)
{
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    // Parsing is decimal and stops at the first character that does not fit, so "0x10" gives 0.
    // Values beyond 32 bits stop at the nearest limit and do not wrap.
    for (const Case& c : {Case{"12abc", 12}, Case{"  -7", -7}, Case{"+5", 5}, Case{"abc", 0}, Case{"", 0},
                          Case{"0x10", 0}, Case{"99999999999", INT32_MAX}, Case{"-99999999999", INT32_MIN}}) {
        Set(c.text);
        // The default of 42 appears in no case, which shows that "abc" and the empty text count as
        // entries with the value 0.
        EXPECT_EQ(Vexilo::GetDebugInt("Test.Key", 42), c.expected) << "'" << c.text << "'";
    }
}

TEST_F(SettingsTest, FloatsParseLikeStrtod)
{
    struct Case {
        const char* text;
        float expected;
    };
    for (const Case& c : {Case{"x", 0.0f}, Case{"0.0001", 0.0001f}, Case{"1.5hours", 1.5f}, Case{" -2e1", -20.0f},
                          Case{"", 0.0f}}) {
        Set(c.text);
        EXPECT_FLOAT_EQ(Vexilo::GetDebugFloat(DebugDatabase::Instance(), "Test.Key", 2.0f), c.expected)
            << "'" << c.text << "'";
    }
    // Beyond the float range: an infinity, not undefined narrowing.
    Set("1e300");
    // 1e300 is finite as a double, while a float ends near 3.4e38, so the infinity arises in the
    // step down to float.
    EXPECT_TRUE(std::isinf(Vexilo::GetDebugFloat(DebugDatabase::Instance(), "Test.Key", 2.0f)));
}
