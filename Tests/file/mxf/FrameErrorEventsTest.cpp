/*
 * Tests how frame errors reach the host's error suite: ReportFrameError composes a message from
 * path, frame, kind and substitute frame and sends it through the suite that AcquireErrorSuite
 * obtains. A fake host offers the suites, and AddEvent records what arrives in sEvents for the
 * checks. Suites can be acquired only after SetBasicSuite has been given the host's table, and a
 * suite once obtained is cached, so the fixture clears that cache before and after each test.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "testhost/BasicSuiteHost.h"
#include "file/mxf/FrameErrorEvents.h"
#include "file/mxf/HelperSuites.h"
#include "file/mxf/MXFHostSuites.h"
#include "hostsdk/ErrorSuite.h"

namespace {

using VexiloHost::BasicSuiteHost;

// Holds copies of the strings, so the checks do not depend on how long the pointers passed to
// AddEvent stay valid.
struct RecordedEvent {
    std::uint32_t type;
    std::u16string text;
    std::u16string description;
};

std::mutex sEventsMutex;
std::vector<RecordedEvent> sEvents;

std::int32_t AddEvent(std::uint32_t type, const char16_t* text, const char16_t* description)
{
    std::lock_guard<std::mutex> lock(sEventsMutex);
    sEvents.push_back({type, text, description});
    return 0;
}

const hostsdk::ErrorSuite sErrorSuite{&AddEvent};
// The tests only compare the address of this suite and call nothing through it, so a plain int is
// enough.
const int sVrastSuite = 7;

// The suites, once acquired, are kept for the life of the library; each case
// starts as a fresh load does, without them.
class FrameErrorEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Vexilo::ForgetHelperSuitesForTesting();
        Host().Reset();
        Host().OfferSuite("Selvane Error Suite", 3, &sErrorSuite);
        Host().OfferSuite("Selvane Vrast Suite", 1, &sVrastSuite);
        sEvents.clear();
    }
    void TearDown() override
    {
        // Takes the host away as well as the cached suites; otherwise the next test would not
        // start in the state before initialisation.
        Vexilo::SetBasicSuite(nullptr);
        Vexilo::ForgetHelperSuitesForTesting();
    }
    static BasicSuiteHost& Host() { return BasicSuiteHost::Instance(); }
    // Not part of SetUp, because one test needs to act before the host is known and another has to
    // set up a refusal first.
    static void Initialise() { Vexilo::SetBasicSuite(Host().Table()); }
};

TEST_F(FrameErrorEventsTest, BeforeInitialisationNothingIsSentOrCached)
{
    EXPECT_EQ(Vexilo::AcquireErrorSuite(), nullptr);
    EXPECT_EQ(Vexilo::AcquireVrastSuite(), nullptr);
    // Without a suite the report is dropped quietly, and it is not delivered later either.
    Vexilo::ReportFrameError(u"/clips/a.mxf", 3, 1, -1);
    EXPECT_TRUE(sEvents.empty());

    Initialise();
    EXPECT_EQ(Vexilo::AcquireErrorSuite(), &sErrorSuite);
    EXPECT_EQ(Vexilo::AcquireVrastSuite(), &sVrastSuite);
    Vexilo::AcquireErrorSuite();
    // One request, although the suite was asked for twice after initialisation: the second answer
    // came from the cache, and the early calls never got to the host.
    EXPECT_EQ(Host().AcquireCount("Selvane Error Suite"), 1u);
    EXPECT_EQ(Host().AcquireCount("Selvane Vrast Suite"), 1u);
}

TEST_F(FrameErrorEventsTest, ARefusedSuiteIsAskedForAgain)
{
    Host().RefuseSuite("Selvane Error Suite", -5);
    Initialise();
    EXPECT_EQ(Vexilo::AcquireErrorSuite(), nullptr);
    // Lifts the refusal and also clears the offers, so the suite has to be offered again. The next
    // call must ask the host anew instead of returning the earlier null.
    Host().Reset();
    Host().OfferSuite("Selvane Error Suite", 3, &sErrorSuite);
    EXPECT_EQ(Vexilo::AcquireErrorSuite(), &sErrorSuite);
}

TEST_F(FrameErrorEventsTest, EventsCarryTheFilledTextTwiceAndTheirType)
{
    Initialise();
    struct Case {
        const char16_t* path;
        std::int64_t frame;
        std::int32_t kind;
        std::int64_t substitute;
        std::uint32_t type;
        const char16_t* message;
    };
    const Case cases[] = {
        {u"\\\\?\\D:\\Clips\\A001.MXF", 120, 1, -1, 259, u"MXF read error in \"D:\\Clips\\A001.MXF\" at frame 120."},
        {u"\\\\?\\D:\\Clips\\A001.MXF", 120, 2, 119, 515,
         u"MXF decode error in \"D:\\Clips\\A001.MXF\" at frame 120. Frame 119 was substituted."},
        {u"/media/A001.MXF", 5, 2, 0, 515, u"MXF decode error in \"/media/A001.MXF\" at frame 5. Frame 0 was substituted."},
        {u"/media/A001.MXF", 5, 7, -1, 259, u"MXF decode error in \"/media/A001.MXF\" at frame 5."},
        {u"/media/A001.MXF", -3, 1, -2, 259, u"MXF read error in \"/media/A001.MXF\" at frame -3."},
        {u"\\\\?\\", 1, 1, -1, 259, u"MXF read error in \"\\\\?\\\" at frame 1."},
        {u"\\\\?\\UNC\\srv\\share\\a.mxf", 1, 1, -1, 259, u"MXF read error in \"UNC\\srv\\share\\a.mxf\" at frame 1."},
        // Placeholders inside the path are the path's own characters.
        {u"/media/@1@0.mxf", 9, 1, -1, 259, u"MXF read error in \"/media/@1@0.mxf\" at frame 9."},
    };
    for (const auto& c : cases) {
        Vexilo::ReportFrameError(c.path, c.frame, c.kind, c.substitute);
        ASSERT_FALSE(sEvents.empty());
        const RecordedEvent event = sEvents.back();
        EXPECT_EQ(event.type, c.type);
        EXPECT_EQ(event.text, c.message);
        EXPECT_EQ(event.description, c.message);
    }
    // The list is not cleared between cases, so the total shows that each report sent exactly one
    // event.
    EXPECT_EQ(sEvents.size(), std::size(cases));
}

}  // namespace
