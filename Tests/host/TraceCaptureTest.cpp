/*
 * Checks how TraceCapture receives lines sent through Trace(), how it raises and restores category
 * levels, and how ParseTraceLine() splits a line. Captures nest: a line reaches the newest first
 * and then the older ones, and destroying a capture puts back the levels it changed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brellcore/debug/Trace.h"
#include "testhost/TraceCapture.h"

using VexiloHost::TraceCapture;
using VexiloHost::TracedLine;

TEST(TraceCapture, LinesPassThroughNestedCapturesNewestFirst)
{
    std::vector<std::string> order;
    TraceCapture outer([&](const TracedLine& line) { order.push_back("outer " + line.text); });
    outer.Enable("Vexilo", 3);
    {
        TraceCapture inner([&](const TracedLine& line) { order.push_back("inner " + line.text); });
        inner.EnableAtLeast("Vexilo", 6);
        EXPECT_EQ(TraceCapture::CurrentLevel("Vexilo"), 6);
        inner.EnableAtLeast("Vexilo", 2);  // never lowers
        EXPECT_EQ(TraceCapture::CurrentLevel("Vexilo"), 6);
        brellcore::debug::Trace("<1> <Vexilo> <6> deep\r\n");
    }
    // The inner capture's level is undone, the outer one's kept.
    EXPECT_EQ(TraceCapture::CurrentLevel("Vexilo"), 3);
    brellcore::debug::Trace("<1> <Vexilo> <3> shallow\r\n");
    // The text handed to the callback has lost its prefix and line break, and "shallow" reaches
    // only the outer capture because the inner one is gone.
    EXPECT_EQ(order, (std::vector<std::string>{"inner deep", "outer deep", "outer shallow"}));
}

TEST(TraceCapture, LevelsAreSetBackToWhatTheyWere)
{
    // A level other than 0, to show that the old value is restored rather than cleared.
    brellcore::debug::SetTraceLevel("Vexilo.IndexTable", 4);
    {
        TraceCapture capture;
        capture.Enable("Vexilo.IndexTable", 9);
        capture.Enable("Vexilo", 7);
        // Changing a category twice must still restore the level from before the first change: 0,
        // not 7.
        capture.Enable("Vexilo", 0);
        brellcore::debug::Trace("<1> <Vexilo.IndexTable> <9> kept\r\n");
        EXPECT_EQ(capture.Lines(), std::vector<std::string>{"<1> <Vexilo.IndexTable> <9> kept\r\n"});
    }
    EXPECT_EQ(TraceCapture::CurrentLevel("Vexilo.IndexTable"), 4);
    EXPECT_EQ(TraceCapture::CurrentLevel("Vexilo"), 0);
    brellcore::debug::SetTraceLevel("Vexilo.IndexTable", 0);
}

TEST(TraceCapture, LineParts)
{
    const std::string plugin = "<4711> <Vexilo> <5> Vexilo caught the following exception\r\n";
    const TracedLine parsed = VexiloHost::ParseTraceLine(plugin);
    EXPECT_EQ(parsed.category, "Vexilo");
    EXPECT_EQ(parsed.level, 5);
    EXPECT_EQ(parsed.text, "Vexilo caught the following exception");
    // In turn: no fields, a level that is no number, an empty category, and no level. An empty
    // category marks each as unparsed.
    for (const std::string other : {"plain text\n", "<1> <Vexilo> <x> text", "<1> <> <3> text", "<1> <Vexilo>"})
        EXPECT_TRUE(VexiloHost::ParseTraceLine(other).category.empty()) << other;
}
