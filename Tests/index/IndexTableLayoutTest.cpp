/*
 * Writes synthetic MXF files with the index and the essence placed in different ways, then checks
 * that the index table finds each frame at the offset the writer recorded. The layout returned by
 * the writer is the yardstick, so no expected offset is worked out from the index itself. Each
 * layout runs twice, with the table opened in speculative and in complete mode, and both must give
 * the same answers. Separate tests cover a clip-wrapped essence, the loading of segments on
 * demand, and a body SID that the file's index does not carry.
 */
#include <gtest/gtest.h>
#include "MXF/SDK/Exceptions/Exceptions.h"

#include <map>

#include "IndexTestFiles.h"
#include "fixtures/FixtureLayout.h"
#include "fixtures/FixturePresets.h"
#include "support/TestMedia.h"

using namespace IndexTest;
using VexiloFixtures::FixtureSpec;
using VexiloFixtures::IndexKind;
using VexiloFixtures::IndexPlace;
using VexiloFixtures::LongGop;
using VexiloFixtures::PictureKind;

namespace {

// One layout to write and test. The name ends up in the GoogleTest test name, so it must be unique
// among the cases and hold only letters, digits and underscores.
struct LayoutCase {
    const char* name;
    FixtureSpec spec;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LayoutCase. Without it a failing parameter is printed as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

// Constant-size frames with the CBE segment and the essence placed otherwise.
FixtureSpec Constant(std::uint32_t units, IndexPlace place, bool durationZero, bool inHeader)
{
    FixtureSpec s = VexiloFixtures::ConstantInHeader(units);
    s.indexPlace = place;
    s.cbeDurationZero = durationZero;
    s.essenceInHeader = inHeader;
    return s;
}

std::vector<LayoutCase> Cases()
{
    std::vector<LayoutCase> cases;
    cases.push_back({"VBEInFooter", LongGop(25, IndexPlace::Footer, 0)});
    cases.push_back({"VBEAfterEachBody", LongGop(40, IndexPlace::Body, 10)});
    cases.push_back({"VBERepeatedInFooter", LongGop(30, IndexPlace::BodyAndFooter, 10)});
    cases.push_back({"VBEBeforeItsEssence", LongGop(36, IndexPlace::WithEssence, 12)});
    cases.push_back({"VBEInHeader", LongGop(20, IndexPlace::Header, 0)});
    // Segments that start inside a body, with index-only partitions between the
    // bodies: a walk by BodyOffset alone cannot settle this layout.
    cases.push_back({"SegmentsInsideBodies", LongGop(40, IndexPlace::Body, 10, 1, 5)});
    cases.push_back({"CBEDurationZeroInHeader", VexiloFixtures::ConstantInHeader(25)});
    cases.push_back({"CBEInFooter", Constant(20, IndexPlace::Footer, false, false)});
    // 30 edit units at 8 to a body do not divide evenly: three full bodies leave 6 units for a
    // shorter last one.
    cases.push_back({"CBEBodies", [] {
                         FixtureSpec s = Constant(30, IndexPlace::Header, true, false);
                         s.editUnitsPerBodyPartition = 8;
                         return s;
                     }()});
    return cases;
}

// Key offset of each edit unit's first element and picture element, from the
// writer's own record of where it put them.
struct Truth {
    std::map<std::int64_t, std::uint64_t> firstElement;
    std::map<std::int64_t, std::uint64_t> picture;
    std::map<std::int64_t, std::uint64_t> pictureLength;
};

// The first element seen for an edit unit counts as its start, which relies on the layout listing
// elements in file order. The picture entries are overwritten instead, so a later picture element
// of the same unit would win.
Truth TruthOf(const VexiloFixtures::FixtureLayout& layout)
{
    Truth t;
    for (const auto& e : layout.elements) {
        if (!t.firstElement.count(e.editUnit))
            t.firstElement[e.editUnit] = e.keyOffset;
        std::array<std::uint8_t, 16> key;
        std::copy(e.key.data(), e.key.data() + 16, key.begin());
        if (IsPictureKey(key)) {
            t.picture[e.editUnit] = e.keyOffset;
            t.pictureLength[e.editUnit] = e.valueLength;
        }
    }
    return t;
}

class IndexTableLayout : public ::testing::TestWithParam<std::tuple<LayoutCase, bool>> {
protected:
    VexiloTest::TempDir mDir;
};

}  // namespace

TEST_P(IndexTableLayout, EveryEditUnitIsFoundWhereTheWriterPutIt)
{
    const LayoutCase& c = std::get<0>(GetParam());
    const bool speculative = std::get<1>(GetParam());
    const auto path = mDir / "file.mxf";
    const auto layout = VexiloFixtures::WriteFixture(path, c.spec);
    const Truth truth = TruthOf(layout);

    auto table = OpenTable(path, speculative);
    // An assertion, because the loop below takes every position up to editUnits for granted.
    ASSERT_EQ(table->GetDuration(), c.spec.editUnits);
    EXPECT_FALSE(table->HasIndexThatSDKCannotRead());
    EXPECT_FALSE(table->IsScanStopped());

    OpenFile file(path);
    for (std::int64_t p = 0; p < c.spec.editUnits; ++p) {
        SCOPED_TRACE("edit unit " + std::to_string(p));
        std::uint8_t flags = 0;
        std::uint32_t distance = 0;
        auto packet = table->GetVideoPacket(*file.reader, p, flags, distance);
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->keyAbsoluteOffset(), truth.picture.at(p));
        EXPECT_EQ(packet->length(), truth.pictureLength.at(p));

        Vexilo::EditUnitExtent extent;
        ASSERT_TRUE(table->GetEditUnitExtent(p, extent));
        EXPECT_EQ(extent.fileOffset, truth.firstElement.at(p));
        EXPECT_TRUE(extent.complete);
        EXPECT_FALSE(extent.clipWrapped);
        // Checks that neighbouring extents meet without overlap. With an extent at 1000 of size
        // 500, a next unit at 1500 passes and one at 1400 fails. One at 2000 is left out, since
        // other data such as a partition pack may lie between. The count comes first because at()
        // throws for the unit after the last.
        if (truth.firstElement.count(p + 1) && truth.firstElement.at(p + 1) > extent.fileOffset &&
            truth.firstElement.at(p + 1) - extent.fileOffset <= extent.size) {
            EXPECT_EQ(extent.fileOffset + extent.size, truth.firstElement.at(p + 1));
        }
    }
    // Positions run from 0 to editUnits - 1, so the first one past the end must give neither a
    // segment nor a packet.
    EXPECT_FALSE(table->FindSegment(c.spec.editUnits));
    std::uint8_t flags = 0;
    std::uint32_t distance = 0;
    EXPECT_FALSE(table->GetVideoPacket(*file.reader, c.spec.editUnits, flags, distance));
}

INSTANTIATE_TEST_SUITE_P(Layouts, IndexTableLayout,
                         ::testing::Combine(::testing::ValuesIn(Cases()), ::testing::Bool()),
                         [](const auto& info) {
                             // Joins the layout and the mode, giving names such as
                             // VBEInFooterSpeculative.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Speculative" : "Complete");
                         });

TEST(IndexTableClipWrapped, ConstantSizeClipIsCountedAndCutIntoFrames)
{
    VexiloTest::TempDir dir;
    FixtureSpec s = Constant(12, IndexPlace::Footer, true, false);
    s.pattern = VexiloFixtures::Pattern::OPAtom;
    s.wrapping = VexiloFixtures::Wrapping::Clip;
    const auto path = dir / "clip.mxf";
    const auto layout = VexiloFixtures::WriteFixture(path, s);
    // All 12 frames share one KLV, so frame positions can only come from cutting up its value.
    ASSERT_EQ(layout.elements.size(), 1u);
    const auto& clip = layout.elements.front();

    auto table = OpenTable(path);
    ASSERT_EQ(table->GetDuration(), 12u);
    for (std::int64_t p = 0; p < 12; ++p) {
        Vexilo::EditUnitExtent extent;
        ASSERT_TRUE(table->GetEditUnitExtent(p, extent));
        EXPECT_TRUE(extent.clipWrapped);
        // The recorded edit unit offsets count from the start of the clip's value, after its key
        // and length.
        EXPECT_EQ(extent.fileOffset, clip.valueOffset + layout.editUnitOffsets[static_cast<std::size_t>(p)]);
        EXPECT_EQ(extent.size, clip.valueLength / 12);
        EXPECT_TRUE(extent.complete);
    }
}

TEST(IndexTableSpeculative, ReadsOnePartitionAndTheRestOnDemand)
{
    VexiloTest::TempDir dir;
    const auto path = dir / "long.mxf";
    VexiloFixtures::WriteFixture(path, LongGop(60, IndexPlace::Body, 10));

    auto table = OpenTable(path, true);
    // Must be checked before any FindSegment call, as lookups add segments. The duration already
    // covers all 60 units while one of the six segments is loaded.
    EXPECT_EQ(table->GetSegmentCount(), 1u);
    EXPECT_EQ(table->GetDuration(), 60u);
    ASSERT_TRUE(table->FindSegment(55));
    // Position 55 falls in the segment for 50 to 59. The count after it must stay below 6, showing
    // that one lookup does not load the whole index.
    EXPECT_EQ(table->FindSegment(55)->indexStartPosition(), 50);
    EXPECT_LT(table->GetSegmentCount(), 6u);
    for (std::int64_t p = 0; p < 60; ++p)
        ASSERT_TRUE(table->FindSegment(p)) << p;
    EXPECT_EQ(table->GetSegmentCount(), 6u);

    auto complete = OpenTable(path, false);
    EXPECT_EQ(complete->GetSegmentCount(), 6u);
}

TEST(IndexTableBodySID, SegmentsOfAnotherContainerAreIgnored)
{
    VexiloTest::TempDir dir;
    const auto path = dir / "file.mxf";
    VexiloFixtures::WriteFixture(path, LongGop(25, IndexPlace::Footer, 0));
    // The last argument asks for body SID 7, which matches no segment here. The table still opens,
    // but empty: FindSegment gives null, whereas GetIndexEntryForPosition throws.
    auto table = OpenTable(path, false, 7);
    EXPECT_EQ(table->GetDuration(), 0u);
    EXPECT_EQ(table->GetSegmentCount(), 0u);
    EXPECT_FALSE(table->FindSegment(0));
    EXPECT_THROW(table->GetIndexEntryForPosition(0), MXF::SDK::Exceptions::InvalidIndexSegment);
}
