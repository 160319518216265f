/*
 * Checks when a trace line is built at all, what its text looks like, and how a call site follows
 * changes of the trace settings. The two helper functions hold one VEXILO_TRACE site each, at
 * levels 6 and 7, so calling a helper again goes through the same site. A WriteCounter streamed
 * into the line shows whether its text was built, while TraceCapture switches categories on and
 * hands back the lines written.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "testhost/TraceCapture.h"
#include "brellcore/threads/ThreadID.h"
#include "host/services/TraceLine.h"

namespace {

// Counts how often it is written into a trace line.
struct WriteCounter {
    // Not owned; it points at a local of the calling test.
    int* count;
};
std::ostream& operator<<(std::ostream& out, const WriteCounter& counter)
{
    ++*counter.count;
    return out << "counted";
}

void TraceAtLevel6(int* writes)
{
    VEXILO_TRACE(Vexilo::kTraceVexilo, 6) << "OnOpenFile " << std::u16string(u"/clips/\u00e9t\u00e9.mxf") << " "
                                          << WriteCounter{writes} << " ioFileOpenRec->inStreamIdx:" << 3
                                          << Vexilo::TraceEnd;
}

void TraceAtLevel7(int* writes) { VEXILO_TRACE(Vexilo::kTraceVexilo, 7) << WriteCounter{writes} << Vexilo::TraceEnd; }

}  // namespace

TEST(TraceLine, DisabledTraceBuildsNoText)
{
    VexiloHost::TraceCapture capture;
    int writes = 0;
    TraceAtLevel6(&writes);
    // Another category at a high level must not switch on the "Vexilo" sites, although its name
    // begins the same way.
    capture.Enable("Vexilo.IndexTable", 9);
    TraceAtLevel6(&writes);
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(TraceLine, LineFormat)
{
    VexiloHost::TraceCapture capture;
    capture.Enable("Vexilo", 6);
    int writes = 0;
    TraceAtLevel6(&writes);
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "<" + std::to_string(brellcore::threads::GetCurrentThreadID()) +
                            "> <Vexilo> <6> OnOpenFile /clips/\xc3\xa9t\xc3\xa9.mxf counted "
                            "ioFileOpenRec->inStreamIdx:3\r\n");
}

// Each site asks again once the host's trace settings change, and sites of
// different levels answer for themselves.
TEST(TraceLine, SitesFollowTraceSettingChanges)
{
    VexiloHost::TraceCapture capture;
    int writes6 = 0;
    int writes7 = 0;
    TraceAtLevel6(&writes6);
    TraceAtLevel7(&writes7);
    capture.Enable("Vexilo", 6);
    TraceAtLevel6(&writes6);
    TraceAtLevel7(&writes7);
    EXPECT_EQ(writes6, 1);
    EXPECT_EQ(writes7, 0);
    capture.Enable("Vexilo", 0);
    TraceAtLevel6(&writes6);
    EXPECT_EQ(writes6, 1);
    capture.Enable("Vexilo", 7);
    TraceAtLevel7(&writes7);
    EXPECT_EQ(writes7, 1);
    // One line from level 6 and one from level 7; the calls made while their level was off added
    // nothing.
    EXPECT_EQ(capture.Lines().size(), 2u);
}

TEST(TraceLine, SiteAsksAgainOnlyWhenTheChangeCountMoves)
{
    VexiloHost::TraceCapture capture;
    Vexilo::TraceSite site{"Vexilo", 3};
    // Asked before the category is on, so that a site which kept this answer past the change would
    // fail the next check.
    EXPECT_FALSE(site.Enabled());
    capture.Enable("Vexilo", 3);
    EXPECT_TRUE(site.Enabled());
    EXPECT_TRUE(site.Enabled());
}

// Sites are traced from many host threads while the settings change; every
// line that is written is whole (the thread sanitizer checks the site's state).
TEST(TraceLine, ConcurrentTracesWhileSettingsChange)
{
    VexiloHost::TraceCapture capture;
    std::atomic<bool> stop{false};
    std::thread toggler([&] {
        for (int i = 0; i < 200; ++i)
            capture.Enable("Vexilo", i % 2 ? 7 : 0);
        // Set after the last change, so the tracers keep running through all 200 of them.
        stop = true;
    });
    std::vector<std::thread> tracers;
    for (int t = 0; t < 4; ++t)
        tracers.emplace_back([&] {
            int writes = 0;
            while (!stop)
                TraceAtLevel7(&writes);
        });
    toggler.join();
    for (auto& thread : tracers)
        thread.join();
    // How many lines there are depends on thread timing and may be none, so just their endings are
    // checked. The threads are joined by now.
    for (const std::string& line : capture.Lines())
        EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
}
