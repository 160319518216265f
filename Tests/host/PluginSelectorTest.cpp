#include <climits>
#include <cstdint>
#include <vector>

#include "PluginFixture.h"
#include "testhost/RecordBuilders.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"

using VexiloHost::GuardedRecord;
using VexiloHost::InfoRequest;
using VexiloHost::OpenRequest;

namespace {

// Large enough for every record the dispatcher reads an object from; zero
// filled, so every object field is null.
constexpr std::size_t kAnyRecordSize = 256;

}  // namespace

// Selectors that are not handled, and every selector above 66 compared as
// unsigned, answer 3 and touch neither record.
TEST_F(PluginTest, UnhandledSelectorsAnswer3AndReadNothing)
{
    const std::vector<std::int32_t> selectors = {2,  3,  4,  5,  6,  7,  10, 11, 13, 15, 16,  17,     18,      19,
                                                 20, 21, 22, 23, 24, 26, 29, 30, 31, 32, 33,  34,     35,      40,
                                                 41, 42, 43, 44, 48, 49, 50, 53, 54, 55, 65,  66,     67,      68,
                                                 100, 1000, INT32_MAX, -1, -2, -66, INT32_MIN};
    for (std::int32_t selector : selectors) {
        GuardedRecord param1(kAnyRecordSize, 0x11);
        GuardedRecord param2(kAnyRecordSize, 0x22);
        EXPECT_EQ(Host().Call(selector, param1.Argument(), param2.Argument()), hostsdk::kResultUnhandled)
            << "selector " << selector;
        EXPECT_EQ(param1.UnexpectedChanges({}), "") << "selector " << selector;
        EXPECT_EQ(param2.UnexpectedChanges({}), "") << "selector " << selector;
    }
}

TEST_F(PluginTest, ConstantAnswersNeedNoRecords)
{
    EXPECT_EQ(Host().Call(hostsdk::kSelectorQuery28, 0, 0), 100);
    EXPECT_EQ(Host().Call(hostsdk::kSelectorQuery36, 0, 0), 101);
    EXPECT_EQ(Host().Call(hostsdk::kSelectorQuery38, 0, 0), 0);
}

// A selector whose record holds no importer object answers without calling its
// handler: 5, or 3 for the quiet and close selectors (whose param2 is the object).
TEST_F(PluginTest, SelectorsWithoutAnObject)
{
    struct Case {
        std::int32_t selector;
        std::int32_t answer;
    };
    const Case cases[] = {{8, 3},  {9, 3},  {12, 5}, {25, 5}, {27, 5}, {45, 5}, {46, 5}, {47, 5}, {51, 5},
                          {52, 5}, {56, 5}, {58, 5}, {59, 5}, {60, 5}, {61, 5}, {62, 5}, {63, 5}, {64, 5}};
    for (const Case& c : cases) {
        GuardedRecord param1(kAnyRecordSize, 0);
        // Null object field in a record, or a null param2 where param2 is the object.
        const bool param2IsObject = c.selector == 8 || c.selector == 9;
        GuardedRecord param2(kAnyRecordSize, 0);
        EXPECT_EQ(Host().Call(c.selector, param1.Argument(), param2IsObject ? 0 : param2.Argument()), c.answer)
            << "selector " << c.selector;
        EXPECT_EQ(param1.UnexpectedChanges({}), "") << "selector " << c.selector;
        EXPECT_EQ(param2.UnexpectedChanges({}), "") << "selector " << c.selector;
        // Null records instead of records with null objects.
        EXPECT_EQ(Host().Call(c.selector, 0, 0), c.answer) << "selector " << c.selector << " with null records";
    }
}

// Until opening is built, the file-information selector creates the object,
// keeps it at offset 198 and refuses the file; a second request finds it there.
TEST_F(PluginTest, InfoCreatesOneObjectThatStaysInTheRecord)
{
    InfoRequest info(u"/no/such/file.mxf");
    EXPECT_EQ(Host().Call(hostsdk::kSelectorGetInfo, info.Access().Argument(), info.Record().Argument()),
              hostsdk::kResultBadFile);
    void* importer = info.Importer();
    ASSERT_NE(importer, nullptr);
    EXPECT_EQ(info.Record().UnexpectedChanges({{hostsdk::FileInfoRecord::kImporter, 8}}), "");

    EXPECT_EQ(Host().Call(hostsdk::kSelectorGetInfo, info.Access().Argument(), info.Record().Argument()),
              hostsdk::kResultBadFile);
    EXPECT_EQ(info.Importer(), importer);

    // Selectors that need an object but do nothing with it yet, then quiet and close.
    GuardedRecord record(kAnyRecordSize, 0);
    record.Write<void*>(0, importer);
    EXPECT_EQ(Host().Call(hostsdk::kSelectorQuery58, 0, record.Argument()), hostsdk::kResultUnhandled);
    EXPECT_EQ(Host().Call(hostsdk::kSelectorQuery60, record.Argument(), 0), hostsdk::kResultUnhandled);
    EXPECT_EQ(Host().Call(hostsdk::kSelectorQuietFile, 0, hostsdk::AsArgument(importer)), hostsdk::kResultSuccess);
    // Deleting answers 0; a leak or a second delete shows under the sanitizers.
    EXPECT_EQ(Host().Call(hostsdk::kSelectorCloseFile, 0, hostsdk::AsArgument(importer)), hostsdk::kResultSuccess);
    EXPECT_TRUE(Tolvar::ShownAlerts().empty());
}

// The open selector without an object creates one, is refused, deletes it
// again and leaves the record's object null.
TEST_F(PluginTest, RefusedOpenLeavesNoObject)
{
    OpenRequest open(u"/no/such/file.mxf");
    EXPECT_EQ(Host().Call(hostsdk::kSelectorOpenFile, open.Result().Argument(), open.Record().Argument()),
              hostsdk::kResultBadFile);
    EXPECT_EQ(open.Importer(), nullptr);
    EXPECT_EQ(open.Record().UnexpectedChanges({{hostsdk::OpenRecord::kImporter, 8}}), "");
    EXPECT_EQ(open.Result().UnexpectedChanges({}), "");
}

// The open selector with an object already in the record opens on that object.
TEST_F(PluginTest, OpenOnAnExistingObjectKeepsIt)
{
    InfoRequest info(u"/no/such/file.mxf");
    Host().Call(hostsdk::kSelectorGetInfo, info.Access().Argument(), info.Record().Argument());
    void* importer = info.Importer();
    ASSERT_NE(importer, nullptr);

    OpenRequest open(u"/no/such/file.mxf");
    open.Record().Write<void*>(hostsdk::OpenRecord::kImporter, importer);
    EXPECT_EQ(Host().Call(hostsdk::kSelectorOpenFile, open.Result().Argument(), open.Record().Argument()),
              hostsdk::kResultBadFile);
    EXPECT_EQ(open.Importer(), importer);
    EXPECT_EQ(open.Record().UnexpectedChanges({}), "");
    EXPECT_EQ(Host().Call(hostsdk::kSelectorCloseFile, 0, hostsdk::AsArgument(importer)), hostsdk::kResultSuccess);
}

// Without a record there is nowhere to keep a new object: nothing is created.
TEST_F(PluginTest, InfoAndOpenWithoutRecordCreateNothing)
{
    EXPECT_EQ(Host().Call(hostsdk::kSelectorGetInfo, 0, 0), hostsdk::kResultNoImporter);
    EXPECT_EQ(Host().Call(hostsdk::kSelectorOpenFile, 0, 0), hostsdk::kResultNoImporter);
}
