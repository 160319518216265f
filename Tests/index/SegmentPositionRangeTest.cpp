#include <gtest/gtest.h>

#include <limits>

#include "IndexTestFiles.h"
#include "fixtures/FixtureLayout.h"
#include "support/TestMedia.h"

using namespace IndexTest;

// Index segments whose positions reach the end of the 64-bit range hold no edit
// unit of a real file: they are left out, and no sum with them wraps.
TEST(SegmentPositionRange, SegmentsAtTheEndOfTheRangeAreLeftOut)
{
    for (const std::int64_t start : {std::numeric_limits<std::int64_t>::max(), std::int64_t{1} << 62, std::int64_t{-25}}) {
        VexiloFixtures::FixtureSpec spec;
        spec.editUnits = 25;
        spec.indexPlace = VexiloFixtures::IndexPlace::Footer;
        auto fixture = VexiloFixtures::BuildFixture(spec);
        static std::int64_t sStart;
        sStart = start;
        PatchSegments(fixture, [](MXF::SDK::IndexTables::IndexSegmentData& d, std::size_t) { d.startPosition = sStart; });
        VexiloTest::TempDir dir;
        const auto path = dir / "far_start.mxf";
        WriteBytes(path, fixture.bytes);
        auto table = OpenTable(path);
        EXPECT_EQ(table->GetSegmentCount(), 0u) << start;
        EXPECT_EQ(table->GetDuration(), 0u) << start;
        EXPECT_FALSE(table->FindSegment(0)) << start;
        auto speculative = OpenTable(path, true);
        EXPECT_EQ(speculative->GetDuration(), 0u) << start;
    }
}
