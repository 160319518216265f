#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "IndexTestFiles.h"
#include "MXF/SDK/IndexTables/IndexTableSegment.h"
#include "fixtures/FixtureLayout.h"
#include "support/TestMedia.h"

// The GOP rules of the lookups on index entries written for the purpose: each
// case gives the temporal offset, key-frame offset and flags of every entry.

using namespace IndexTest;
using VexiloFixtures::FixtureSpec;
using VexiloFixtures::IndexPlace;

namespace {

struct Entry {
    std::int8_t temporalOffset;
    std::int8_t keyFrameOffset;
    std::uint8_t flags;
};

std::vector<Entry> sEntries;

void ApplyEntries(MXF::SDK::IndexTables::IndexSegmentData& d, std::size_t)
{
    for (std::size_t k = 0; k < d.entries.size(); ++k) {
        const Entry& e = sEntries.at(static_cast<std::size_t>(d.startPosition) + k);
        d.entries[k].temporalOffset = e.temporalOffset;
        d.entries[k].keyFrameOffset = e.keyFrameOffset;
        d.entries[k].flags = e.flags;
    }
}

class IndexTableGOP : public ::testing::Test {
protected:
    std::shared_ptr<Vexilo::IndexTable> Table(const std::vector<Entry>& entries, std::uint32_t perSegment = 0,
                                              bool cannotRead = false)
    {
        FixtureSpec s;
        s.editUnits = static_cast<std::uint32_t>(entries.size());
        s.picture = VexiloFixtures::PictureKind::Synthetic;
        s.indexPlace = perSegment ? IndexPlace::Body : IndexPlace::Footer;
        s.editUnitsPerBodyPartition = perSegment;
        auto fixture = VexiloFixtures::BuildFixture(s);
        sEntries = entries;
        PatchSegments(fixture, &ApplyEntries);
        if (cannotRead) {
            // The footer declares a short index area: the library refuses it and the
            // table reads it KLV by KLV.
            const auto& footer = fixture.layout.partitions.back();
            const std::uint8_t ber = fixture.bytes[footer.offset + 16];
            const std::uint64_t value = footer.offset + 16 + (ber & 0x80 ? 1 + (ber & 0x7f) : 1);
            for (int i = 0; i < 8; ++i)
                fixture.bytes[value + 40 + i] = static_cast<std::uint8_t>((footer.indexByteCount - 30) >> (8 * (7 - i)));
        }
        const auto path = mDir / ("gop" + std::to_string(mFiles++) + ".mxf");
        WriteFileBytes(path, fixture.bytes);
        auto table = OpenTable(path);
        EXPECT_EQ(table->HasIndexThatSDKCannotRead(), cannotRead);
        return table;
    }

    VexiloTest::TempDir mDir;
    int mFiles = 0;
};

constexpr std::uint8_t kI = 0xC0, kP = 0x22, kB = 0x33;

}  // namespace

TEST_F(IndexTableGOP, IntraOnlyOrderIsTheIdentity)
{
    auto table = Table(std::vector<Entry>(12, Entry{0, 0, kI}));
    for (std::int64_t p = 0; p < 12; ++p) {
        EXPECT_EQ(table->DisplayToStoredPosition(p), p);
        EXPECT_EQ(table->StoredToDisplayPosition(p), p);
        EXPECT_EQ(table->FindGOPStart(p, false, false), p);
        EXPECT_EQ(table->GetEarliestStoredPosition(p), p);
        std::int64_t next = -1;
        EXPECT_TRUE(table->GetNextIFrame(p, next));
        EXPECT_EQ(next, p);
    }
    EXPECT_FALSE(table->HasLeadingPredictedFrames());
}

TEST_F(IndexTableGOP, GOPStartRules)
{
    // Stored: 0 I, 1 P, 2 B (key -2, frame before it no backward prediction),
    // 3 B (key -1, a B-frame of a closed GOP), 4 P (key -1), 5 flags 0x3B,
    // 6 P with a key-frame offset counted upwards (+6), 7 I, 8 I.
    std::vector<Entry> e = {{0, 0, kI}, {0, -1, kP}, {0, -2, kB}, {0, -1, kB}, {0, -1, kP},
                            {0, -5, 0x3B}, {0, 6, kP}, {0, 0, kI}, {0, 0, kI}};
    auto table = Table(e);
    EXPECT_EQ(table->FindGOPStart(2, false, false), 0);   // s - 2
    EXPECT_EQ(table->FindGOPStart(3, false, false), 0);   // backtracks to 2, then s - 2
    EXPECT_EQ(table->FindGOPStart(4, false, false), 3);   // s + k
    EXPECT_EQ(table->FindGOPStart(4, false, true), 0);    // legacy: back to 2
    EXPECT_EQ(table->FindGOPStart(5, false, false), 3);   // 0x3B: from 4
    EXPECT_EQ(table->FindGOPStart(6, false, false), 0);   // the key frame 6 back
    EXPECT_EQ(table->FindGOPStart(100, false, false), 8); // clamped to the last
}

TEST_F(IndexTableGOP, IntraFramesOfAnUnreadableIndexStepBackOnce)
{
    auto table = Table({{0, 0, kI}, {0, 0, kI}, {0, 0, kI}, {0, 0, kI}}, 0, true);
    // An I-frame flagged 0xC0 is tried from the frame before, once.
    EXPECT_EQ(table->FindGOPStart(2, false, false), 1);
    EXPECT_EQ(table->FindGOPStart(0, false, false), 0);
}

TEST_F(IndexTableGOP, LeadingPredictedFramesAndDisplayOrder)
{
    // Shown B B I, stored I B B: display p is stored at p + temporal offset.
    std::vector<Entry> e = {{1, 0, kI}, {1, -1, kB}, {-2, -2, kB}, {0, 0, kI}, {0, -1, kP}, {0, -2, kP}};
    auto table = Table(e);
    EXPECT_TRUE(table->HasLeadingPredictedFrames());
    const std::int64_t stored[6] = {1, 2, 0, 3, 4, 5};
    for (std::int64_t d = 0; d < 6; ++d) {
        EXPECT_EQ(table->DisplayToStoredPosition(d), stored[d]);
        EXPECT_EQ(table->StoredToDisplayPosition(stored[d]), d);
    }
    // The earliest stored frame of the GOP that starts at stored 0.
    EXPECT_EQ(table->GetEarliestStoredPosition(0), 0);
    EXPECT_EQ(table->GetEarliestStoredPosition(1), 0);
}

TEST_F(IndexTableGOP, NextIFrameLooksIntoTheFollowingSegment)
{
    // I-frames at 0 and 13, segments of 10: the search from 5 ends in the second
    // segment, within its first 30 entries.
    std::vector<Entry> e;
    for (int i = 0; i < 50; ++i)
        e.push_back(i == 0 || i == 13 || i == 45 ? Entry{0, 0, kI} : Entry{0, -1, kP});
    auto table = Table(e, 10);
    std::int64_t next = -1;
    EXPECT_TRUE(table->GetNextIFrame(5, next));
    EXPECT_EQ(next, 13);
    // From 14 the next I-frame is 31 entries on, beyond what is looked at.
    EXPECT_FALSE(table->GetNextIFrame(14, next));
}

TEST_F(IndexTableGOP, ConcurrentLookupsWhileSegmentsAreReadOnDemand)
{
    FixtureSpec s;
    s.editUnits = 400;
    s.sound = {VexiloFixtures::SoundTrack()};
    s.indexPlace = IndexPlace::Body;
    s.editUnitsPerBodyPartition = 10;
    const auto path = mDir / "concurrent.mxf";
    VexiloFixtures::WriteFixture(path, s);
    auto reference = OpenTable(path, false);
    std::vector<std::int64_t> stored(400), start(400);
    for (std::int64_t d = 0; d < 400; ++d) {
        stored[d] = reference->DisplayToStoredPosition(d);
        start[d] = reference->FindGOPStart(d, false, false);
    }

    auto table = OpenTable(path, true);
    ASSERT_EQ(table->GetSegmentCount(), 1u);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (std::int64_t i = 0; i < 400; ++i) {
                    const std::int64_t d = (i * 37 + t * 101 + round * 13) % 400;
                    if (table->DisplayToStoredPosition(d) != stored[d] || table->FindGOPStart(d, false, false) != start[d])
                        ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(table->GetSegmentCount(), 40u);
}
