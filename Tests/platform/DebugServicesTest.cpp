/*
 * Exercises three debugging aids: profiling points, the assert dialog and the filter for simulated
 * processor faults. Each keeps state outside the test, such as volumes, answers, shown asserts and
 * armed faults, so the tests set it up first and put it back at the end. The dialog and the filter
 * are answered by settings made in advance, and their records are then compared.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "brellcore/debug/AssertDialog.h"
#include "brellcore/debug/CodeProfiler.h"
#include "brellcore/utility/exceptions/ProcessorFault.h"
#include "brellcore/utility/exceptions/SEHFilter.h"

using namespace brellcore::debug;
using namespace brellcore::utility::exceptions;

TEST(CodeProfiler, RecordsOnlyWhenConditionalProfilingReachesThePointsVolume)
{
    CodeProfilerManager& manager = CodeProfilerManager::Instance();
    ProfileDataLog* log = manager.CreateNewProfileDataLog("Vexilo::ReadGOP", 6);
    // Asking again under a known name returns the first log, and the new volume 8 is ignored.
    EXPECT_EQ(manager.CreateNewProfileDataLog("Vexilo::ReadGOP", 8), log);  // one point per name
    EXPECT_EQ(log->Volume(), 6);
    struct Setting {
        bool conditional;
        int volume;
        bool records;
    };
    // The point has volume 6: with the condition off even 10 records nothing, 5 falls short, and 6
    // is just enough.
    const Setting settings[] = {{false, 10, false}, {true, 5, false}, {true, 6, true}, {true, 9, true}};
    for (const Setting& s : settings) {
        manager.SetConditionalProfiling(s.conditional);
        manager.SetProfilingVolume(s.volume);
        // The count adds up over the rows, so each row looks at the difference.
        const std::uint64_t before = log->Count();
        { CodeProfiler profiler(log); }
        EXPECT_EQ(log->Count() - before, s.records ? 1u : 0u) << s.conditional << " " << s.volume;
    }
    { CodeProfiler none(nullptr); }
    manager.SetConditionalProfiling(false);
    manager.SetProfilingVolume(kDefaultVolume);
}

TEST(AssertDialog, RecordsAndHonoursThePerSiteSuppression)
{
    ClearShownAsserts();
    // The flag belongs to one call site and is passed by reference. kSuppress sets it, so the
    // third call shows nothing and the list stays at two.
    bool site = false;
    SetAssertAnswer(AssertAnswer::kContinue);
    EXPECT_FALSE(BreakAfterAssertDialog("found", "", __FILE__, __LINE__, "Vexilo::IndexTable::LocatePartition", site));
    EXPECT_FALSE(site);
    SetAssertAnswer(AssertAnswer::kSuppress);
    BreakAfterAssertDialog("found", "", __FILE__, __LINE__, "Vexilo::IndexTable::LocatePartition", site);
    EXPECT_TRUE(site);
    BreakAfterAssertDialog("found", "", __FILE__, __LINE__, "Vexilo::IndexTable::LocatePartition", site);
    EXPECT_EQ(ShownAsserts().size(), 2u);
    SetAssertAnswer(AssertAnswer::kBreak);
    // A fresh flag is needed, as the suppressed one would keep this assert from being recorded.
    bool other = false;
    // The answer kBreak leads to a break only with a debugger attached, so comparing with that
    // state works in both settings.
    EXPECT_EQ(BreakAfterAssertDialog("false", "m", __FILE__, __LINE__, "f", other), IsDebuggerAttached());
    EXPECT_EQ(ShownAsserts().back().mMessage, "m");
    SetAssertAnswer(AssertAnswer::kContinue);
    ClearShownAsserts();
}

namespace {

// How a guarded region of the plug-in uses the seam: a simulated fault goes
// through the filter, which decides whether the region's handler runs.
int GuardedCall(const char* site)
{
    try {
        RaiseArmedProcessorFault(site);
        return 0;
    } catch (const ProcessorFault& fault) {
        if (InternalHiddenFilterWindowsSEHException(fault.Code(), "GOPDecoder", 85, site) == kExceptionExecuteHandler)
            return 4;
        // Rethrown when the filter declines, so the caller sees the same fault as if there were no
        // handler here.
        throw;
    }
}

}  // namespace

TEST(ProcessorFaultFilter, TheHostDecidesWhetherASimulatedFaultIsHandled)
{
    ClearFilteredProcessorFaults();
    EXPECT_EQ(GuardedCall("Seek"), 0);  // nothing armed
    // Armed for two hits at this site; the call for another site uses up neither.
    ArmProcessorFault("Seek", kAccessViolation, 2);
    EXPECT_EQ(GuardedCall("Other"), 0);
    EXPECT_EQ(GuardedCall("Seek"), 4);  // handled by default
    // Declines access violations, so the second hit leaves GuardedCall as an exception instead of
    // the result 4.
    SetProcessorFaultDecider([](const ProcessorFaultRecord& r) { return r.mCode != kAccessViolation; });
    EXPECT_THROW(GuardedCall("Seek"), ProcessorFault);
    EXPECT_EQ(GuardedCall("Seek"), 0);  // both armed faults used up
    SetProcessorFaultDecider(nullptr);

    const std::vector<ProcessorFaultRecord> faults = FilteredProcessorFaults();
    // The handled fault and the declined one are both recorded.
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_EQ(faults[0].mCode, kAccessViolation);
    EXPECT_EQ(faults[0].mSourcePath, "GOPDecoder");
    EXPECT_EQ(faults[0].mLine, 85);
    EXPECT_EQ(faults[0].mFunction, "Seek");
    DisarmProcessorFaults();
    ClearFilteredProcessorFaults();
}
