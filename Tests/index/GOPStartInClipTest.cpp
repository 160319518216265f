/*
 * Writes a 30-unit file, optionally with its first index entry patched, opens one table on it with
 * a clip start of 100 and asks that table for GOP starts in two ways: with an explicit start of 0,
 * and with the start the table was opened with. Both answers come from the same table and bytes,
 * so a difference can only come from how the start enters the backtracking. The patch has to be
 * made before the bytes are written, because the table reads the entries from disk.
 */
#include <gtest/gtest.h>

#include "IndexTestFiles.h"
#include "support/Files.h"
#include "fixtures/FixtureLayout.h"
#include "support/TestMedia.h"

using namespace IndexTest;

namespace {

using Edit = void (*)(MXF::SDK::IndexTables::IndexSegmentData& data, std::size_t index);

// Each case makes the first edit unit one that sends the search a frame back.
struct GOPStartCase {
    const char* name;
    // Null leaves the fixture as it was built.
    Edit edit;
};

// gtest finds this by argument-dependent lookup; without it a failure would show the raw bytes of
// the struct, pointers included.
void PrintTo(const GOPStartCase& c, std::ostream* out) { *out << c.name; }

class GOPStartInClip : public ::testing::TestWithParam<GOPStartCase> {
protected:
    VexiloTest::TempDir mDir;
};

}  // namespace

// Backtracking from a frame goes at most to the file's first edit unit, whatever
// the file's start in its clip: a file 100 frames into its clip answers as the
// same file alone.
TEST_P(GOPStartInClip, BacktrackingStopsAtTheFilesFirstEditUnit)
{
    VexiloFixtures::FixtureSpec spec;
    spec.editUnits = 30;
    auto fixture = VexiloFixtures::BuildFixture(spec);
    if (GetParam().edit)
        PatchSegments(fixture, GetParam().edit);
    const auto path = mDir / "in_clip.mxf";
    VexiloTest::WriteFileBytes(path, fixture.bytes);
    auto table = OpenTable(path, false, 1, 100);
    for (bool legacy : {false, true}) {
        for (std::int64_t d = 0; d < 30; ++d) {
            std::int64_t alone = -1, inClip = -1;
            ASSERT_NO_THROW(alone = table->FindGOPStart(d, false, legacy, 0)) << d;
            // Position 5 of the file is asked for here as 105, without a fourth argument, so the
            // table's own start of 100 applies. The result is compared without adding 100, so it
            // must not carry the clip's start.
            ASSERT_NO_THROW(inClip = table->FindGOPStart(100 + d, false, legacy)) << d << " legacy " << legacy;
            EXPECT_EQ(inClip, alone) << d << " legacy " << legacy;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, GOPStartInClip,
                         ::testing::Values(GOPStartCase{"LongGop", nullptr},
                                           GOPStartCase{"LeadingHeaderFrame",
                                                        [](MXF::SDK::IndexTables::IndexSegmentData& d, std::size_t) {
                                                            d.entries.at(0).flags = 0x3B;
                                                        }},
                                           GOPStartCase{"LeadingOpenGopBFrame",
                                                        [](MXF::SDK::IndexTables::IndexSegmentData& d, std::size_t) {
                                                            d.entries.at(0).flags = 0x33;
                                                            d.entries.at(0).temporalOffset = 0;
                                                            // From entry 0 an offset of -1 leads to position -1,
                                                            // before the file's first edit unit.
                                                            d.entries.at(0).keyFrameOffset = -1;
                                                        }},
                                           GOPStartCase{"LeadingPredictedFrame",
                                                        [](MXF::SDK::IndexTables::IndexSegmentData& d, std::size_t) {
                                                            d.entries.at(0).flags = 0x22;
                                                            d.entries.at(0).temporalOffset = 0;
                                                            d.entries.at(0).keyFrameOffset = -1;
                                                        }}),
                         [](const auto& info) { return std::string(info.param.name); });
