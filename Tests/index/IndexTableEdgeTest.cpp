#include <gtest/gtest.h>

#include <algorithm>

#include "IndexTestFiles.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "fixtures/FixtureLayout.h"
#include "index/IndexTableMutexPool.h"
#include "index/PartitionScanner.h"
#include "support/OpenFiles.h"
#include "support/TestMedia.h"

using namespace IndexTest;
using VexiloFixtures::FixtureSpec;
using VexiloFixtures::IndexKind;
using VexiloFixtures::IndexPlace;

namespace {

FixtureSpec LongGop(std::uint32_t units, IndexPlace place, std::uint32_t perPartition, std::size_t sounds = 1)
{
    FixtureSpec s;
    s.editUnits = units;
    s.sound.assign(sounds, VexiloFixtures::SoundTrack());
    s.indexPlace = place;
    s.editUnitsPerBodyPartition = perPartition;
    return s;
}

std::uint64_t ValueOffsetOfPack(const std::vector<std::uint8_t>& bytes, std::uint64_t packOffset)
{
    const std::uint8_t ber = bytes[packOffset + 16];
    return packOffset + 16 + (ber & 0x80 ? 1 + (ber & 0x7f) : 1);
}

void PutBE64(std::vector<std::uint8_t>& bytes, std::uint64_t at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * (7 - i)));
}

// Edit units whose every element is whole in the first CUT bytes.
std::int64_t WholeEditUnits(const VexiloFixtures::FixtureLayout& layout, std::uint64_t cut)
{
    std::int64_t whole = 0;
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
    ASSERT_GT(footer->indexByteCount, 100u);
    PutBE64(fixture.bytes, ValueOffsetOfPack(fixture.bytes, footer->offset) + 40, footer->indexByteCount - 60);
    const auto path = mDir / "short_index_area.mxf";
    WriteBytes(path, fixture.bytes);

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
        d.entries[98].temporalOffset = 2;
        d.entries[99].temporalOffset = 1;
    });
    const auto path = mDir / "trailing.mxf";
    WriteBytes(path, fixture.bytes);
    auto table = OpenTable(path);
    EXPECT_EQ(table->GetDuration(), 98u);
    EXPECT_EQ(table->GetTotalEntryCount(), 100);
}

TEST_F(IndexTableEdge, LastEntryWithoutOffsetsGetsTemporalOffsetOneWhenAsked)
{
    auto fixture = VexiloFixtures::BuildFixture(LongGop(30, IndexPlace::Body, 10));
    PatchSegments(fixture, [](MXF::SDK::IndexTables::IndexSegmentData& d, std::size_t) {
        d.entries.back().temporalOffset = 0;
        d.entries.back().keyFrameOffset = 0;
    });
    const auto path = mDir / "icr.mxf";
    WriteBytes(path, fixture.bytes);
    for (bool fix : {false, true}) {
        auto table = OpenTable(path, false, 1, 0, fix);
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
        d.deltaEntries[1].elementDelta = 512;
    });
    const auto path = mDir / "bytes.mxf";
    WriteBytes(path, fixture.bytes);
    const auto& data = fixture.layout.segments.at(0).data;
    std::int64_t expected = 0, largest = 0;
    for (std::size_t i = 0; i < data.entries.size(); ++i) {
        std::int64_t size = 0;
        if (data.sliceCount)
            size = data.sliceOffsets[i * data.sliceCount];
        else if (i + 1 < data.entries.size())
            size = static_cast<std::int64_t>(data.entries[i + 1].streamOffset - data.entries[i].streamOffset);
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
        const std::int64_t stored = table->DisplayToStoredPosition(d, 0);
        EXPECT_EQ(table->DisplayToStoredPosition(100 + d), stored);
        EXPECT_EQ(table->StoredToDisplayPosition(stored, 0), d);
        EXPECT_EQ(table->StoredToDisplayPosition(stored), 100 + d);
        EXPECT_EQ(table->FindGOPStart(d, false, false, 0), table->FindGOPStart(100 + d, false, false));
        EXPECT_EQ(table->GetEarliestStoredPosition(stored, 0) + 100, table->GetEarliestStoredPosition(stored));
        std::int64_t alone = -1, inClip = -1;
        EXPECT_EQ(table->GetNextIFrame(d, alone, 0), table->GetNextIFrame(100 + d, inClip));
        EXPECT_EQ(alone + 100, inClip);
    }
}

TEST_F(IndexTableEdge, LookupsWithoutAnySegment)
{
    const auto path = mDir / "file.mxf";
    VexiloFixtures::WriteFixture(path, LongGop(10, IndexPlace::Footer, 0));
    auto table = OpenTable(path, false, 9, 50);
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
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

FixtureSpec ConstantInHeader(std::uint32_t units)
{
    FixtureSpec s;
    s.editUnits = units;
    s.picture = VexiloFixtures::PictureKind::Mpeg2Intra;
    s.index = IndexKind::CBE;
    s.indexPlace = IndexPlace::Header;
    s.cbeDurationZero = true;
    s.essenceInHeader = true;
    return s;
}

class IndexTableCut : public ::testing::TestWithParam<std::tuple<CutCase, bool>> {
protected:
    VexiloTest::TempDir mDir;
};

}  // namespace

TEST_P(IndexTableCut, GivesTheWholeFramesThatAreThere)
{
    const CutCase& c = std::get<0>(GetParam());
    const bool speculative = std::get<1>(GetParam());
    const auto full = VexiloFixtures::BuildFixture(c.spec).layout;
    const auto& elements = full.elements;
    const std::uint64_t first = elements.front().keyOffset;
    const std::uint64_t last = elements.back().valueOffset + elements.back().valueLength;
    FixtureSpec spec = c.spec;
    spec.cutAt = first + static_cast<std::uint64_t>(c.at * double(last - first));
    const auto path = mDir / "cut.mxf";
    const auto layout = VexiloFixtures::WriteFixture(path, spec);
    const std::uint64_t cut = *spec.cutAt;

    // What the file promises: edit units whose segment is in the file, and of them
    // those whose bytes are all there.
    std::int64_t indexed = 0;
    for (const auto& s : layout.segments) {
        if (s.keyOffset + 100 > cut)
            continue;
        const std::int64_t end = s.data.duration > 0 ? s.data.startPosition + s.data.duration : c.spec.editUnits;
        indexed = std::max(indexed, end);
    }
    std::int64_t present = std::min(indexed, WholeEditUnits(full, cut));
    std::int64_t expected = present;
    // Of the last few, those the index stores beyond that end are not shown.
    std::int64_t beyond = 0;
    for (const auto& s : layout.segments) {
        for (std::size_t k = 0; k < s.data.entries.size(); ++k) {
            const std::int64_t i = s.data.startPosition + static_cast<std::int64_t>(k);
            beyond += i >= expected - 6 && i < expected && i + s.data.entries[k].temporalOffset >= expected;
        }
    }
    expected -= beyond;
    // Long-GOP MPEG-2 essence past the index gets entries of its own: every whole
    // edit unit there is counted and read.
    const bool madeFromEssence = c.spec.picture == VexiloFixtures::PictureKind::Mpeg2LongGop &&
                                 c.spec.index == VexiloFixtures::IndexKind::VBE && WholeEditUnits(full, cut) > indexed;
    if (madeFromEssence) {
        present = WholeEditUnits(full, cut);
        expected = present;
    }
    ASSERT_GT(expected, 0);
    ASSERT_LT(expected, static_cast<std::int64_t>(c.spec.editUnits));

    auto table = OpenTable(path, speculative);
    ASSERT_EQ(table->GetDuration(), static_cast<std::uint64_t>(expected));
    ASSERT_EQ(table->GetTotalEntryCount(), present);
    OpenFile file(path);
    for (std::int64_t p = 0; p < present; ++p) {
        std::uint8_t flags = 0;
        std::uint32_t distance = 0;
        ASSERT_TRUE(table->GetVideoPacket(*file.reader, p, flags, distance)) << p;
        Vexilo::EditUnitExtent extent;
        ASSERT_TRUE(table->GetEditUnitExtent(p, extent)) << p;
        // The last whole unit before the cut has no entry after it: its extent
        // runs into the cut bytes.
        EXPECT_TRUE(extent.complete || (madeFromEssence && p + 1 == present)) << p;
    }
    EXPECT_FALSE(table->FindSegment(present));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, IndexTableCut,
    ::testing::Combine(::testing::Values(CutCase{"SegmentAfterEachBody", LongGop(60, IndexPlace::Body, 10), 0.55},
                                         CutCase{"SegmentBeforeItsEssence", LongGop(60, IndexPlace::WithEssence, 10), 0.63},
                                         CutCase{"ConstantSizeInHeader", ConstantInHeader(40), 0.71}),
                       ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Speculative" : "Complete");
    });

TEST_F(IndexTableEdge, GrowingFileGainsTheFramesWrittenSinceTheLastRefresh)
{
    FixtureSpec spec = LongGop(80, IndexPlace::Body, 10);
    const auto full = VexiloFixtures::BuildFixture(spec);
    const auto path = mDir / "growing.mxf";
    auto scanner = std::make_shared<PartitionScanner>(Wide(path));
    auto table = std::make_shared<Vexilo::IndexTable>(Wide(path), scanner, 1, 0, false, true);

    std::int64_t previous = 0;
    for (double share : {0.3, 0.6, 1.0}) {
        const std::uint64_t size = share >= 1.0 ? full.bytes.size()
                                                : static_cast<std::uint64_t>(share * double(full.bytes.size()));
        WriteBytes(path, std::vector<std::uint8_t>(full.bytes.begin(), full.bytes.begin() + static_cast<std::ptrdiff_t>(size)));
        scanner->GenerateRIP(PartitionScanner::kDescriptorByteLimit);
        table->Refresh();
        const std::int64_t duration = static_cast<std::int64_t>(table->GetDuration());
        EXPECT_GT(duration, previous) << share;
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
    const std::size_t before = VexiloTest::OpenFileDescriptorCount();
    auto table = OpenTable(path, true);
    EXPECT_EQ(VexiloTest::OpenFileDescriptorCount(), before);
    ASSERT_TRUE(table->FindSegment(55));  // read on demand
    Vexilo::EditUnitExtent extent;
    ASSERT_TRUE(table->GetEditUnitExtent(30, extent));
    EXPECT_EQ(VexiloTest::OpenFileDescriptorCount(), before);
    table->ReopenFile();
    EXPECT_EQ(VexiloTest::OpenFileDescriptorCount(), before + 1);
    table->CloseFile();
    EXPECT_EQ(VexiloTest::OpenFileDescriptorCount(), before);
}
