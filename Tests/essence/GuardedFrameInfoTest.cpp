/*
 * Exercises the guarded frame lookup: each attempt runs under a fail-safe timer, a filtered
 * processor fault leads to a retry, and the third fault ends in an error code. TimedFile plays the
 * media file and records whether the timer is armed, and the faults are injected at the lookup's
 * fault site. GetSDKFrameInfoGuarded is tested for its code and retry count, and
 * GetFrameInfoTraced for its trace lines. Fault and trace settings are global, so the fixture sets
 * them before each test and takes them back after it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "brellcore/debug/Trace.h"
#include "brellcore/utility/exceptions/ProcessorFault.h"
#include "brellcore/utility/exceptions/SEHFilter.h"
#include "essence/GuardedFrameInfo.h"

namespace exceptions = brellcore::utility::exceptions;

namespace {

// A media file that records the fail-safe timer and answers a fixed location.
struct TimedFile {
    int mStarts = 0;
    int mStops = 0;
    bool mArmed = false;
    bool mThrows = false;
    void StartFailSafeTimer()
    {
        ++mStarts;
        mArmed = true;
    }
    void StopFailSafeTimer()
    {
        ++mStops;
        mArmed = false;
    }
    int GetSDKFrameInfo(std::int64_t frame, std::uint64_t& size, std::uint64_t& offset)
    {
        EXPECT_TRUE(mArmed) << "the lookup runs under the fail-safe deadline";
        if (mThrows)
            throw std::runtime_error("decoder state gone");
        // The size depends on the frame number, so frame 3 answers 1003 and a lookup of the wrong
        // frame would show.
        size = 1000 + frame;
        offset = 4096;
        return 0;
    }
};

class GuardedFrameInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        brellcore::debug::SetTraceLevel("Vexilo", 6);
        brellcore::debug::SetTraceSink([this](const std::string& line) { mLines.push_back(line); });
        // The list of filtered faults outlives a test, and one test expects exactly one entry in
        // it.
        exceptions::ClearFilteredProcessorFaults();
    }
    void TearDown() override
    {
        exceptions::DisarmProcessorFaults();
        exceptions::SetProcessorFaultDecider({});
        // The sink captures this fixture, so it has to be removed before the fixture is destroyed.
        brellcore::debug::SetTraceSink({});
        brellcore::debug::ResetTraceLevels();
    }
    // Keeps what stands between the level mark and the line end, as the text before the mark is of
    // no interest to the tests. Each line must contain both "<6> " and a CRLF, since the positions
    // found are used directly.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const std::string& line : mLines) {
            const std::size_t at = line.find("<6> ");
            texts.push_back(line.substr(at + 4, line.find("\r\n") - at - 4));
        }
        return texts;
    }
    std::vector<std::string> mLines;
};

TEST_F(GuardedFrameInfo, FirstAttemptSucceeds)
{
    auto file = std::make_shared<TimedFile>();
    std::uint64_t size = 0, offset = 0;
    EXPECT_TRUE(Vexilo::GetFrameInfoTraced(file, 3, size, offset));
    EXPECT_EQ(size, 1003u);
    EXPECT_EQ(offset, 4096u);
    EXPECT_FALSE(file->mArmed);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Essence GetFrameInfo Frame 3", "Essence GetFrameInfo checkpoint 1",
                                                 "Essence GetFrameInfo Size 1003"}));
}

TEST_F(GuardedFrameInfo, FaultThenSuccessWaitsAndRetries)
{
    // One armed fault makes the first attempt fail and lets the second succeed, hence two timer
    // starts and a wait of at least 100 ms.
    exceptions::ArmProcessorFault(Vexilo::kFrameInfoFaultSite, exceptions::kAccessViolation, 1);
    auto file = std::make_shared<TimedFile>();
    std::uint64_t size = 0, offset = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Vexilo::GetFrameInfoTraced(file, 0, size, offset));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(file->mStarts, 2);
    EXPECT_FALSE(file->mArmed);
    EXPECT_EQ(exceptions::FilteredProcessorFaults().size(), 1u);
    const auto texts = Texts();
    // The three lines of a clean run plus the retry line, which gives the retry count and then the
    // error.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[2], "Essence GetFrameInfo required retry!!!!!!!!!!! 1 err 0");
}

TEST_F(GuardedFrameInfo, ThreeFaultsAnswerFive)
{
    exceptions::ArmProcessorFault(Vexilo::kFrameInfoFaultSite, exceptions::kAccessViolation, 3);
    TimedFile file;
    std::uint64_t size = 0, offset = 0;
    int retries = 0;
    EXPECT_EQ(Vexilo::GetSDKFrameInfoGuarded(file, 0, size, offset, retries), 5);
    // The third fault is counted as a retry as well, although no further attempt follows it.
    EXPECT_EQ(retries, 3);
    EXPECT_FALSE(file.mArmed) << "the timer is stopped after the last fault too";
    EXPECT_EQ(size, 0u);
}

TEST_F(GuardedFrameInfo, DeclinedFaultAndOtherExceptionsGoOutwardWithTheTimerStopped)
{
    // A decider that answers false leaves the fault unfiltered, so it reaches the caller instead
    // of being retried.
    exceptions::SetProcessorFaultDecider([](const exceptions::ProcessorFaultRecord&) { return false; });
    exceptions::ArmProcessorFault(Vexilo::kFrameInfoFaultSite);
    TimedFile file;
    std::uint64_t size = 0, offset = 0;
    int retries = 0;
    EXPECT_THROW(Vexilo::GetSDKFrameInfoGuarded(file, 0, size, offset, retries), exceptions::ProcessorFault);
    EXPECT_FALSE(file.mArmed);

    // An ordinary exception is not turned into an error code either, but the timer must still be
    // stopped on its way out.
    file.mThrows = true;
    EXPECT_THROW(Vexilo::GetSDKFrameInfoGuarded(file, 0, size, offset, retries), std::runtime_error);
    EXPECT_FALSE(file.mArmed);
}

TEST_F(GuardedFrameInfo, NoFileAnswersFalse)
{
    std::shared_ptr<TimedFile> none;
    // Starting at 5 shows that both outputs are zeroed even when there is no file to ask.
    std::uint64_t size = 5, offset = 5;
    EXPECT_FALSE(Vexilo::GetFrameInfoTraced(none, 7, size, offset));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Essence GetFrameInfo Frame 7"});
}

}  // namespace
