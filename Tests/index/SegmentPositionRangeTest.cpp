#include <gtest/gtest.h>

#include "support/Files.h"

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
        VexiloTest::WriteFileBytes(path, fixture.bytes);
        auto table = OpenTable(path);
        // The file's own segments are refused; what the table still holds is made
        // from the 25 pictures of the essence, from position 0.
        EXPECT_LE(table->GetSegmentCount(), 1u) << start;
        EXPECT_LE(table->GetDuration(), 25u) << start;
        if (start > 25) {
            EXPECT_FALSE(table->FindSegment(start)) << start;
        }
        auto speculative = OpenTable(path, true);
        EXPECT_LE(speculative->GetDuration(), 25u) << start;
    }
}
