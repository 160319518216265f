/*
 * Tests single index segments and the table that collects them, on segments built in memory. Vbe
 * and Cbe produce the two kinds: one lists an offset per edit unit, the other only a fixed byte
 * count. The segment tests edit entries, write and read back through memory sinks and sources, and
 * probe the limits of the position range. The table tests add such segments and then look
 * positions up, first as segments and then as stream offsets.
 */
#include <gtest/gtest.h>

#include "MXF/SDK/DataIO/MemoryDataSink.h"
#include "MXF/SDK/DataIO/MemoryDataSource.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/IndexTables/IndexTable.h"
#include "MXF/SDK/KLV/Reader.h"

namespace IT = MXF::SDK::IndexTables;
using MXF::SDK::Types::Rational;

namespace {

// Entries lie 100 bytes apart and the second field runs 0, -1, -2, 0 and so on. Vbe(0, 3, 500) has
// the offsets 500, 600 and 700, so expected values can be worked out from the arguments.
std::unique_ptr<IT::IndexTableSegment> Vbe(std::int64_t start, std::int64_t count, std::uint64_t firstOffset)
{
    auto s = std::make_unique<IT::IndexTableSegment>();
    s->setIndexEditRate({25, 1});
    s->setIndexStartPosition(start);
    s->setIndexDuration(count);
    s->setIndexSID(2);
    s->setBodySID(1);
    s->addDeltaEntry({0, 0, 0});
    for (std::int64_t i = 0; i < count; ++i)
        s->addIndexEntry({0, static_cast<std::int8_t>(-(i % 3)), 0x80, firstOffset + 100 * std::uint64_t(i), {}, {}});
    return s;
}

// A nonzero byte count and no entries make the segment CBE. The edit rate and the SIDs keep their
// defaults.
std::unique_ptr<IT::IndexTableSegment> Cbe(std::int64_t start, std::int64_t duration, std::uint32_t bytes)
{
    auto s = std::make_unique<IT::IndexTableSegment>();
    s->setIndexStartPosition(start);
    s->setIndexDuration(duration);
    s->setEditUnitByteCount(bytes);
    return s;
}

}  // namespace

TEST(IndexTableSegment, RemovesAndInsertsEntriesWithTheirSlicesAndPosTables)
{
    IT::IndexTableSegment s;
    s.setSliceCount(1);
    s.setPosTableCount(1);
    // Every part of entry i is derived from i: offset 10 * i, slice offset 100 + i, position table
    // i/7. If one of the parallel arrays got out of step, its values would no longer fit the
    // others.
    for (int i = 0; i < 4; ++i)
        s.addIndexEntry({static_cast<std::int8_t>(i), 0, 0x80, std::uint64_t(i) * 10, {std::uint32_t(i + 100)}, {Rational(i, 7)}});
    // Entry 2 moves into place 1, so its offset 20, slice offset 102 and value 2/7 must all appear
    // there.
    s.removeIndexEntry(1);
    ASSERT_EQ(s.indexEntryCount(), 3u);
    EXPECT_EQ(s.entryCore(1).streamOffset, 20u);
    EXPECT_EQ(s.sliceOffset(1, 0), 102u);
    EXPECT_EQ(s.posTableValue(1, 0), Rational(2, 7));
    s.insertIndexEntry(0, {9, -1, 0x22, 5, {55}, {Rational(-1, 2)}});
    const IT::IndexEntry e = s.indexEntry(0);
    EXPECT_EQ(e.temporalOffset, 9);
    EXPECT_EQ(e.sliceOffsets, std::vector<std::uint32_t>{55});
    EXPECT_EQ(s.indexEntry(1).sliceOffsets, std::vector<std::uint32_t>{100});
    // An entry must bring as many slice offsets and position table values as the segment declares,
    // here one of each.
    EXPECT_THROW(s.insertIndexEntry(0, {0, 0, 0, 0, {}, {}}), MXF::SDK::Exceptions::InvalidIndexSegment);
    // One removal and one insertion leave four entries, so 4 is the first index out of range.
    EXPECT_THROW(s.removeIndexEntry(4), MXF::SDK::Exceptions::InvalidIndexSegment);
    EXPECT_THROW(s.entryCore(4), MXF::SDK::Exceptions::InvalidIndexSegment);
}

TEST(IndexTableSegment, ReadsFromAPacketAndWritesToASink)
{
    auto s = Vbe(10, 5, 1000);
    MXF::SDK::DataIO::Memory::MemoryDataSink sink;
    const std::uint64_t written = s->serialize(sink);
    ASSERT_EQ(written, sink.size());
    MXF::SDK::DataIO::Memory::MemoryDataSource source(sink.bytes());
    MXF::SDK::KLV::Reader reader(source);
    auto packet = reader.nextKLV();
    ASSERT_TRUE(packet);
    IT::IndexTableSegment back(*packet);
    EXPECT_EQ(back.serialize(), s->serialize());
    EXPECT_EQ(back.indexStartPosition(), 10);
    // The fifth entry lies at 1000 + 4 * 100.
    EXPECT_EQ(back.entryCore(4).streamOffset, 1400u);
}

TEST(IndexTableSegment, RefusesAPacketOfAnotherKey)
{
    std::vector<std::uint8_t> klv = Vbe(0, 1, 0)->serialize();
    // Only one key byte changes and the length stays valid, so the KLV reader still delivers the
    // packet and the refusal has to come from the segment's constructor.
    klv[13] = 0x2f;  // now a Preface key
    MXF::SDK::DataIO::Memory::MemoryDataSource source(klv);
    MXF::SDK::KLV::Reader reader(source);
    auto packet = reader.nextKLV();
    EXPECT_THROW(IT::IndexTableSegment{*packet}, MXF::SDK::Exceptions::InvalidFormat);
}

TEST(IndexTableSegment, CbeWithDurationZeroIsOpenEnded)
{
    auto s = Cbe(0, 0, 4096);
    EXPECT_TRUE(s->isCBE());
    EXPECT_EQ(s->indexDuration(), 0);  // kept as stored
    // Zero means no upper limit for a CBE segment, yet positions before the start remain outside.
    // With a duration of 10 the last position is 9.
    EXPECT_TRUE(s->contains(1'000'000'000));
    std::uint64_t offset = 0;
    ASSERT_TRUE(s->streamOffsetOf(7, offset));
    EXPECT_EQ(offset, 7u * 4096u);
    EXPECT_FALSE(s->contains(-1));
    auto bounded = Cbe(0, 10, 4096);
    EXPECT_FALSE(bounded->contains(10));
}

TEST(IndexTableSegment, SurvivesExtremePositions)
{
    // The sum of start and duration is exactly -1 and does not overflow, although both operands
    // are at the limits.
    auto s = Cbe(INT64_MIN, INT64_MAX, 1);
    EXPECT_TRUE(s->contains(-5));
    EXPECT_EQ(s->endPosition(), -1);
    // Here start plus duration would overflow, so the end is held at INT64_MAX. The highest
    // position still counts as contained, although an end normally lies just outside its segment.
    auto far = Cbe(INT64_MAX - 1, INT64_MAX, 1);
    EXPECT_EQ(far->endPosition(), INT64_MAX);
    EXPECT_TRUE(far->contains(INT64_MAX));
}

TEST(IndexTable, KeepsSegmentsInStartOrderAndDropsRepeats)
{
    IT::IndexTable t(2, 1);
    // Added out of order on purpose; the table has to sort them by start position.
    EXPECT_TRUE(t.add(Vbe(20, 10, 2000)));
    EXPECT_TRUE(t.add(Vbe(0, 10, 0)));
    EXPECT_TRUE(t.add(Vbe(10, 10, 1000)));
    EXPECT_FALSE(t.add(Vbe(10, 10, 1000)));  // a footer copy
    ASSERT_EQ(t.segmentCount(), 3u);
    EXPECT_EQ(t.first()->indexStartPosition(), 0);
    EXPECT_EQ(t.last()->indexStartPosition(), 20);
    EXPECT_EQ(t.duration(), 30);
    EXPECT_EQ(t.totalEntryCount(), 30u);
    // With the second argument true, a segment with the same start replaces the stored one instead
    // of being refused. The new one covers 10 to 14 and leaves a gap from 15 to 19.
    EXPECT_TRUE(t.add(Vbe(10, 5, 7), true));
    EXPECT_EQ(t.segment(1)->indexDuration(), 5);

    struct Case {
        std::int64_t position;
        std::int64_t segmentStart;  // -1: none
    };
    // Probes both sides of each boundary. Position 15 lies in the gap left by the replacement and
    // must find nothing, even though a segment starts before it.
    for (const Case c : {Case{0, 0}, Case{9, 0}, Case{10, 10}, Case{14, 10}, Case{15, -1}, Case{29, 20}, Case{30, -1},
                         Case{-1, -1}}) {
        const IT::IndexTableSegment* s = t.find(c.position);
        if (c.segmentStart < 0)
            EXPECT_EQ(s, nullptr) << c.position;
        else
            EXPECT_TRUE(s && s->indexStartPosition() == c.segmentStart) << c.position;
    }
}

TEST(IndexTable, LocatesEditUnits)
{
    IT::IndexTable t(2, 1);
    t.add(Vbe(0, 3, 500));
    IT::EditUnitLocation where;
    ASSERT_TRUE(t.locate(1, where));
    EXPECT_EQ(where.streamOffset, 600u);
    EXPECT_EQ(where.keyFrameOffset, -1);
    // The size is the distance to the next entry's offset, 700 - 600.
    EXPECT_EQ(where.size, 100u);
    ASSERT_TRUE(t.locate(2, where));
    EXPECT_EQ(where.size, 0u);  // the last entry's size is not known from the index
    EXPECT_FALSE(t.locate(3, where));

    IT::IndexTable cbe(1, 1);
    cbe.add(Cbe(0, 0, 300));
    // Without stored entries the offset is computed as 1000 * 300 = 300000, and the size is the
    // byte count itself.
    ASSERT_TRUE(cbe.locate(1000, where));
    EXPECT_EQ(where.streamOffset, 300000u);
    EXPECT_EQ(where.size, 300u);
    // A CBE segment stores no flags per edit unit, so the lookup supplies this value.
    EXPECT_EQ(where.flags, 0x80);
}
