/*
 * Tries an index table on files at the edges of what it has to handle: a wrongly declared index
 * area, odd last entries, files cut short or still growing, clips that start late, and tables
 * without a segment. Most tests build a fixture in memory, change bytes or entries, write the file
 * and only then open the table, whose answers are checked against the fixture's layout or against
 * fixed numbers. The growing file works the other way round: scanner and table are made first and
 * must be updated, in that order, after each write.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "IndexTestFiles.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "fixtures/FixtureLayout.h"
#include "fixtures/FixturePresets.h"
#include "index/IndexTableMutexPool.h"
#include "index/PartitionScanner.h"
#include "support/OpenFiles.h"
#include "support/TestMedia.h"

using namespace IndexTest;
using VexiloFixtures::ConstantInHeader;
using VexiloFixtures::FixtureSpec;
using VexiloFixtures::IndexKind;
using VexiloFixtures::IndexPlace;
using VexiloFixtures::LongGop;

namespace {

// The length follows the 16-byte key. With its top bit set, the low seven bits count the length
// bytes after it: 0x83 puts the value at pack + 16 + 4. Without that bit the length is the one
// byte, and the value is at pack + 17.
std::uint64_t ValueOffsetOfPack(const std::vector<std::uint8_t>& bytes, std::uint64_t packOffset)
{
    const std::uint8_t ber = bytes[packOffset + 16];
    return packOffset + 16 + (ber & 0x80 ? 1 + (ber & 0x7f) : 1);
}

// Overwrites eight bytes, highest first; the vector must already reach to at + 8.
void PutBE64(std::vector<std::uint8_t>& bytes, std::uint64_t at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * (7 - i)));
}

// Edit units whose every element is whole in the first CUT bytes.
std::int64_t WholeEditUnits(const VexiloFixtures::FixtureLayout& layout, std::uint64_t cut)
{
    std::int64_t whole = 0;
    // Walks the units from 0 and stops at the first that has an element ending past the cut, or
    // that has no element at all, which is the end of the layout. The result is thus an unbroken
    // run from the start. An element ending exactly at the cut counts as whole.
    for (std::int64_t unit = 0;; ++unit) {
        bool any = false;
        for (const auto& e : layout.elements) {
            if (e.editUnit != unit)
                continue;
            any = true;
            if (e.valueOffset + e.valueLength > cut)
                return whole;
        }
        if (!any)
            return whole;
        whole = unit + 1;
    }
}

class IndexTableEdge : public ::testing::Test {
protected:
    VexiloTest::TempDir mDir;
};

}  // namespace

TEST_F(IndexTableEdge, IndexAreaTheLibraryRefusesIsReadKLVByKLV)
{
    // A writer that counted its index area short: the segment crosses the end the
    // footer pack declares.
    auto fixture = VexiloFixtures::BuildFixture(LongGop(25, IndexPlace::Footer, 0));
    const auto footer = std::find_if(fixture.layout.partitions.begin(), fixture.layout.partitions.end(),
                                     [](const auto& p) { return p.kind == 4; });
    ASSERT_NE(footer, fixture.layout.partitions.end());
    // Keeps the subtraction of 60 below from wrapping and leaves a declared area that is not
    // empty.
    ASSERT_GT(footer->indexByteCount, 100u);
    // In a partition pack's value the index byte count follows two 2-byte versions, the 4-byte KAG
    // size and four 8-byte fields: 2 + 2 + 4 + 32 = 40.
    PutBE64(fixture.bytes, ValueOffsetOfPack(fixture.bytes, footer->offset) + 40, footer->indexByteCount - 60);
    const auto path = mDir / "short_index_area.mxf";
    WriteFileBytes(path, fixture.bytes);

    auto table = OpenTable(path);
    EXPECT_TRUE(table->HasIndexThatSDKCannotRead());
    EXPECT_FALSE(table->IsScanStopped());
    ASSERT_EQ(table->GetDuration(), 25u);
    OpenFile file(path);
    for (const auto& e : fixture.layout.elements) {
        std::array<std::uint8_t, 16> key;
        std::copy(e.key.data(), e.key.data() + 16, key.begin());
        if (!IsPictureKey(key))
            continue;
        // Picture elements alone are compared: for each, the packet found through the index must
        // start where the fixture put the element's key.
        std::uint8_t flags = 0;
        std::uint32_t distance = 0;
        auto packet = table->GetVideoPacket(*file.reader, e.editUnit, flags, distance);
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->keyAbsoluteOffset(), e.keyOffset);
    }
}

TEST_F(IndexTableEdge, TrailingEntriesStoredBeyondTheSegmentAreNotCounted)
{
    auto fixture = VexiloFixtures::BuildFixture(LongGop(100, IndexPlace::Footer, 0));
    PatchSegments(fixture, [](MXF::SDK::IndexTables::IndexSegmentData& d, std::size_t) {
        for (auto& e : d.entries)
            e.temporalOffset = 0;
        // Both last entries now point at the same place past the end: 98 + 2 = 100 and 99 + 1 =
        // 100, while the last stored entry is 99. So 98 frames are shown, but all 100 entries
        // still count as stored.
        d.entries[98].temporalOffset = 2;
        d.entries[99].temporalOffset = 1;
    });
    const auto path = mDir / "trailing.mxf";
    WriteFileBytes(path, fixture.bytes);
    auto table = OpenTable(path);
    EXPECT_EQ(table->GetDuration(), 98u);
    EXPECT_EQ(table->GetTotalEntryCount(), 100);
}

TEST_F(IndexTableEdge, LastEntryWithoutOffsetsGetsTemporalOffsetOneWhenAsked)
{
    auto fixture = VexiloFixtures::BuildFixture(LongGop(30, IndexPlace::Body, 10));
    // Runs on each segment, so the last entries at 9, 19 and 29 all lose their offsets.
    PatchSegments(fixture, [](MXF::SDK::IndexTables::IndexSegmentData& d, std::size_t) {
        d.entries.back().temporalOffset = 0;
        d.entries.back().keyFrameOffset = 0;
    });
    const auto path = mDir / "icr.mxf";
    WriteFileBytes(path, fixture.bytes);
    for (bool fix : {false, true}) {
        auto table = OpenTable(path, false, 1, 0, fix);
        // With the fix, 9 and 19 point at 10 and 20, which the following segments hold. Only 29
        // points at 30, past the table, so the duration drops by one and not by three.
        for (std::int64_t last : {9, 19, 29})
            EXPECT_EQ(table->GetIndexEntryForPosition(last).temporalOffset, fix ? 1 : 0) << last;
        // The fixed last entry is stored beyond the table: one frame less is shown.
        EXPECT_EQ(table->GetDuration(), fix ? 29u : 30u);
    }
}

TEST_F(IndexTableEdge, ElementBytesLeaveOutKLVHeadersAndTheLeadingPack)
{
    FixtureSpec spec = LongGop(20, IndexPlace::Footer, 0, 2);
    spec.picture = VexiloFixtures::PictureKind::Synthetic;
    spec.syntheticFrameSize = 4000;
    auto fixture = VexiloFixtures::BuildFixture(spec);
    ASSERT_GE(fixture.layout.segments.at(0).data.deltaEntries.size(), 3u);
    PatchSegments(fixture, [](MXF::SDK::IndexTables::IndexSegmentData& d, std::size_t) {
        // Moves the second element 512 bytes into the edit unit, so that these bytes must be left
        // out of the element sizes.
        d.deltaEntries[1].elementDelta = 512;
    });
    const auto path = mDir / "bytes.mxf";
    WriteFileBytes(path, fixture.bytes);
    const auto& data = fixture.layout.segments.at(0).data;
    std::int64_t expected = 0, largest = 0;
    for (std::size_t i = 0; i < data.entries.size(); ++i) {
        std::int64_t size = 0;
        // sliceOffsets holds sliceCount values per entry, so this is entry i's first one: the
        // distance from the start of the edit unit to its next slice. Without slices the distance
        // to the next entry is used instead.
        if (data.sliceCount)
            size = data.sliceOffsets[i * data.sliceCount];
        else if (i + 1 < data.entries.size())
            size = static_cast<std::int64_t>(data.entries[i + 1].streamOffset - data.entries[i].streamOffset);
        // The 512 is the delta patched in above; a first slice at 5000 would leave 5000 - 552 =
        // 4448 bytes.
        size -= 40 + 512;
        expected += size;
        largest = std::max(largest, size);
    }
    auto table = OpenTable(path);
    bool variable = false;
    std::uint64_t largestElement = 0;
    EXPECT_EQ(table->GetTotalElementBytes(variable, largestElement), static_cast<std::uint64_t>(expected));
    EXPECT_TRUE(variable);
    EXPECT_EQ(largestElement, static_cast<std::uint64_t>(largest));

    // One edit unit without slices has no size of its own: no wrap to 2^64 - 40.
    const auto tiny = mDir / "tiny.mxf";
    VexiloFixtures::WriteFixture(tiny, LongGop(1, IndexPlace::Footer, 0, 0));
    EXPECT_EQ(OpenTable(tiny)->GetTotalElementBytes(variable, largestElement), 0u);
}

TEST_F(IndexTableEdge, ClipPositionsFollowEachCallersStartInItsClip)
{
    const auto path = mDir / "shared.mxf";
    VexiloFixtures::WriteFixture(path, LongGop(36, IndexPlace::Footer, 0));
    // The table was made by an opener whose clip starts 100 frames in; another
    // opener has the file alone, at 0.
    auto table = OpenTable(path, false, 1, 100);
    for (std::int64_t d = 0; d < 36; ++d) {
        // Stored positions count from the file's start for both callers, display positions from
        // each caller's own: 5 with start 0 and 105 with start 100 lead to the same stored
        // position.
        const std::int64_t stored = table->DisplayToStoredPosition(d, 0);
        EXPECT_EQ(table->DisplayToStoredPosition(100 + d), stored);
        EXPECT_EQ(table->StoredToDisplayPosition(stored, 0), d);
        EXPECT_EQ(table->StoredToDisplayPosition(stored), 100 + d);
        EXPECT_EQ(table->FindGOPStart(d, false, false, 0), table->FindGOPStart(100 + d, false, false));
        // This result is a position in the clip, so it differs by 100, whereas the GOP start above
        // must be equal.
        EXPECT_EQ(table->GetEarliestStoredPosition(stored, 0) + 100, table->GetEarliestStoredPosition(stored));
        std::int64_t alone = -1, inClip = -1;
        // The return value must agree as it is; only the position filled in through the second
        // argument is shifted by the start.
        EXPECT_EQ(table->GetNextIFrame(d, alone, 0), table->GetNextIFrame(100 + d, inClip));
        EXPECT_EQ(alone + 100, inClip);
    }
}

TEST_F(IndexTableEdge, LookupsWithoutAnySegment)
{
    const auto path = mDir / "file.mxf";
    VexiloFixtures::WriteFixture(path, LongGop(10, IndexPlace::Footer, 0));
    // The third argument is 1 in the other tests; with 9 the table finds no segment, although the
    // file has an index.
    auto table = OpenTable(path, false, 9, 50);
    // Without an index the stored position is merely moved by the clip's start, 50 + 4 = 54. The
    // reverse lookup reports -1, and the two lookups that need an entry throw.
    EXPECT_EQ(table->GetEarliestStoredPosition(4), 54);
    EXPECT_EQ(table->StoredToDisplayPosition(4), -1);
    EXPECT_FALSE(table->HasLeadingPredictedFrames());
    EXPECT_THROW(table->DisplayToStoredPosition(50), MXF::SDK::Exceptions::InvalidIndexSegment);
    std::int64_t r = 0;
    EXPECT_THROW(table->GetNextIFrame(50, r), MXF::SDK::Exceptions::InvalidIndexSegment);
}

TEST(IndexTableMutexPool, TablesTakeTurnsOfSixtyFour)
{
    auto& pool = Vexilo::IndexTableMutexPool::Instance();
    // The pool is shared and may stand anywhere in its turn, so the test compares with the mutex
    // it gets first. After kMutexCount - 1 different ones the next call must return to it; nothing
    // else may take a mutex in between.
    auto* first = pool.NextMutex();
    for (std::uint32_t i = 1; i < Vexilo::IndexTableMutexPool::kMutexCount; ++i)
        EXPECT_NE(pool.NextMutex(), first);
    EXPECT_EQ(pool.NextMutex(), first);
}

namespace {

struct CutCase {
    const char* name;
    FixtureSpec spec;
    double at;  // where the file is cut, as a share of its essence
    // What the cut file holds, from the writer's layout.
    std::size_t wholeSegments;  // index segments wholly in the file
    std::int64_t wholeUnits;    // edit units whose every element is whole
    // What the table gives.
    std::int64_t entries;   // index entries it reads with all their bytes
    std::int64_t duration;  // frames it shows
    // The last entry was made from the essence up to the cut: with no entry after
    // it, its extent runs into the cut bytes.
    bool lastRunsIntoCut = false;
};

// Also used for the CutCase inside the parameter tuple, so that a failure names the case.
void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

class IndexTableCut : public ::testing::TestWithParam<std::tuple<CutCase, bool>> {
protected:
    VexiloTest::TempDir mDir;
};

}  // namespace

TEST_P(IndexTableCut, GivesTheWholeFramesThatAreThere)
{
    const CutCase& c = std::get<0>(GetParam());
    const bool speculative = std::get<1>(GetParam());
    // Built without a cut, since the cut is measured from where the essence begins and ends in the
    // full file.
    const auto full = VexiloFixtures::BuildFixture(c.spec).layout;
    const auto& elements = full.elements;
    const std::uint64_t first = elements.front().keyOffset;
    const std::uint64_t last = elements.back().valueOffset + elements.back().valueLength;
    FixtureSpec spec = c.spec;
    // The share runs from the first element's key to the end of the last element, including index
    // segments that lie between. With essence from 1000 to 11000, 0.55 cuts at 6500.
    spec.cutAt = first + static_cast<std::uint64_t>(c.at * double(last - first));
    const auto path = mDir / "cut.mxf";
    const auto layout = VexiloFixtures::WriteFixture(path, spec);
    const std::uint64_t cut = *spec.cutAt;

    std::size_t wholeSegments = 0;
    // A segment counts when its encoded bytes, from its key on, end at or before the cut.
    for (const auto& segment : layout.segments)
        wholeSegments += segment.keyOffset + MXF::SDK::IndexTables::encodeIndexSegment(segment.data).size() <= cut;
    // These two checks concern the fixture: if its layout ever changes, the case's numbers fail
    // here and not as an error of the table.
    ASSERT_EQ(wholeSegments, c.wholeSegments);
    ASSERT_EQ(WholeEditUnits(full, cut), c.wholeUnits);

    auto table = OpenTable(path, speculative);
    ASSERT_EQ(table->GetDuration(), static_cast<std::uint64_t>(c.duration));
    ASSERT_EQ(table->GetTotalEntryCount(), c.entries);
    OpenFile file(path);
    for (std::int64_t p = 0; p < c.entries; ++p) {
        std::uint8_t flags = 0;
        std::uint32_t distance = 0;
        ASSERT_TRUE(table->GetVideoPacket(*file.reader, p, flags, distance)) << p;
        Vexilo::EditUnitExtent extent;
        ASSERT_TRUE(table->GetEditUnitExtent(p, extent)) << p;
        // Only the last entry may have an incomplete extent, and only in the case that says so:
        // position 31 of 32 in "SegmentAfterEachBody".
        EXPECT_TRUE(extent.complete || (c.lastRunsIntoCut && p + 1 == c.entries)) << p;
    }
    EXPECT_FALSE(table->FindSegment(c.entries));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, IndexTableCut,
    ::testing::Combine(
        ::testing::Values(
            // Bodies of ten frames, each followed by its segment: the cut leaves the
            // segments of frames 0-29 and 32 whole frames. The two past the last
            // segment get entries made from the essence, so 32 entries, and all 32
            // frames are shown.
            CutCase{"SegmentAfterEachBody", LongGop(60, IndexPlace::Body, 10), 0.55, 3, 32, 32, 32, true},
            // Each segment before its body: the segments of frames 0-39 are there
            // but only 37 frames are whole, so 37 entries. The frame shown at 36 is
            // the B-frame stored at 37, which is cut, so 36 frames are shown.
            CutCase{"SegmentBeforeItsEssence", LongGop(60, IndexPlace::WithEssence, 10), 0.63, 4, 37, 37, 36},
            // A constant-size segment with IndexDuration 0 covers any count: the 28
            // whole intra frames are all shown.
            CutCase{"ConstantSizeInHeader", ConstantInHeader(40), 0.71, 1, 28, 28, 28}),
        ::testing::Bool()),
    [](const auto& info) {
        // The suffix keeps the names of the two runs of each case apart, as gtest requires.
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Speculative" : "Complete");
    });

TEST_F(IndexTableEdge, GrowingFileGainsTheFramesWrittenSinceTheLastRefresh)
{
    FixtureSpec spec = LongGop(80, IndexPlace::Body, 10);
    const auto full = VexiloFixtures::BuildFixture(spec);
    const auto path = mDir / "growing.mxf";
    // Both are made before the file exists; the first part is written in the loop.
    auto scanner = std::make_shared<PartitionScanner>(Utf16Path(path));
    auto table = std::make_shared<Vexilo::IndexTable>(Utf16Path(path), scanner, 1, 0, false, true);

    std::int64_t previous = 0;
    for (double share : {0.3, 0.6, 1.0}) {
        // The last step takes the size as it is, so that no rounding can leave out a byte.
        const std::uint64_t size = share >= 1.0 ? full.bytes.size()
                                                : static_cast<std::uint64_t>(share * double(full.bytes.size()));
        WriteFileBytes(path, std::vector<std::uint8_t>(full.bytes.begin(), full.bytes.begin() + static_cast<std::ptrdiff_t>(size)));
        // The scanner has to find the new partitions before the table refreshes, as the two share
        // this scanner.
        scanner->GenerateRIP(PartitionScanner::kDescriptorByteLimit);
        table->Refresh();
        const std::int64_t duration = static_cast<std::int64_t>(table->GetDuration());
        EXPECT_GT(duration, previous) << share;
        // The table may lag behind the frames on disk but must not promise one that is not whole
        // yet.
        EXPECT_LE(duration, WholeEditUnits(full.layout, size));
        for (std::int64_t p = 0; p < duration; ++p)
            ASSERT_TRUE(table->FindSegment(p)) << share << " " << p;
        previous = duration;
    }
    EXPECT_EQ(previous, 80);
}

TEST_F(IndexTableEdge, TableKeepsNoFileHandleBetweenItsReads)
{
    const auto path = mDir / "handles.mxf";
    VexiloFixtures::WriteFixture(path, LongGop(60, IndexPlace::Body, 10));
    // Counted after the fixture is written, so its own handle does not enter the comparison.
    const std::size_t before = VexiloTest::OpenFileDescriptorCount();
    auto table = OpenTable(path, true);
    EXPECT_EQ(VexiloTest::OpenFileDescriptorCount(), before);
    ASSERT_TRUE(table->FindSegment(55));  // read on demand
    Vexilo::EditUnitExtent extent;
    ASSERT_TRUE(table->GetEditUnitExtent(30, extent));
    EXPECT_EQ(VexiloTest::OpenFileDescriptorCount(), before);
    // The explicit way to hold the file: one more handle, until CloseFile gives it back.
    table->ReopenFile();
    EXPECT_EQ(VexiloTest::OpenFileDescriptorCount(), before + 1);
    table->CloseFile();
    EXPECT_EQ(VexiloTest::OpenFileDescriptorCount(), before);
}
