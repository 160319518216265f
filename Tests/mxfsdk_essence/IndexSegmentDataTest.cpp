/*
 * Checks the coding of index segment values in both directions. Most tests take the sample from
 * VbeSegment, change its item order or entry size, encode it with ValueOf and compare what Decode
 * returns. Encoding the decoded data a second time shows that nothing was lost, even where a field
 * is not compared by name. The last test bypasses the encoder's sample path and gives the decoder
 * short hand-built values that it must refuse with InvalidIndexSegment.
 */
#include <gtest/gtest.h>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/IndexTables/IndexSegmentData.h"
#include "MXF/SDK/Writer/LocalSetWriter.h"

namespace IT = MXF::SDK::IndexTables;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A segment with two slices and one position table per entry. Both lists are flat: three entries
// need 3 * 2 = 6 slice offsets, entry 1 owning 11 and 21, and 3 * 2 = 6 numbers for the position
// tables, a numerator and a denominator each. Change the counts and the lists together.
IT::IndexSegmentData VbeSegment()
{
    IT::IndexSegmentData d;
    d.instanceUID[0] = 0x42;
    d.editRateNumerator = 30000;
    d.editRateDenominator = 1001;
    d.startPosition = 100;
    d.duration = 3;
    d.indexSID = 2;
    d.bodySID = 1;
    d.sliceCount = 2;
    d.posTableCount = 1;
    d.deltaEntries = {{0, 0, 0}, {-1, 0, 20}, {0, 1, 0}, {0, 2, 0}};
    // Negative offsets test the signed bytes, and the last stream offset is 2^32, which would turn
    // into 0 if it were cut to 32 bits.
    d.entries = {{0, 0, 0xC0, 0}, {2, -1, 0x22, 5000}, {-1, -2, 0x33, 0x1'0000'0000ull}};
    d.sliceOffsets = {10, 20, 11, 21, 12, 22};
    d.posTables = {1, 2, -3, 4, 5, 6};
    return d;
}

Bytes ValueOf(const IT::IndexSegmentData& d) { return IT::encodeIndexSegmentValue(d); }

// Decodes into a fresh object, so every value in the result comes from the bytes or from a
// default.
IT::IndexSegmentData Decode(const Bytes& value)
{
    IT::IndexSegmentData d;
    IT::decodeIndexSegment(value.data(), value.size(), d);
    return d;
}

}  // namespace

TEST(IndexSegmentData, RoundTripsEveryFieldAndTheItemOrder)
{
    const IT::IndexSegmentData d = VbeSegment();
    const IT::IndexSegmentData r = Decode(ValueOf(d));
    EXPECT_EQ(r.instanceUID, d.instanceUID);
    EXPECT_EQ(r.editRateNumerator, 30000);
    EXPECT_EQ(r.editRateDenominator, 1001);
    EXPECT_EQ(r.startPosition, 100);
    EXPECT_EQ(r.duration, 3);
    EXPECT_EQ(r.indexSID, 2u);
    EXPECT_EQ(r.bodySID, 1u);
    EXPECT_EQ(r.deltaEntries, d.deltaEntries);
    EXPECT_EQ(r.entries, d.entries);
    EXPECT_EQ(r.sliceOffsets, d.sliceOffsets);
    EXPECT_EQ(r.posTables, d.posTables);
    // 11 bytes of fixed fields, 2 slice offsets of 4 bytes and 1 position table of 8 bytes make
    // 27.
    EXPECT_EQ(r.indexEntrySize, 11u + 8u + 8u);
    // Read and written again, the bytes are the same.
    EXPECT_EQ(ValueOf(r), ValueOf(d));
}

TEST(IndexSegmentData, KeepsAbsentAndEmptyArraysApartAndUnknownItems)
{
    IT::IndexSegmentData d;
    d.editUnitByteCount = 6;
    // The entry array is listed although there are no entries, so it is written empty; the delta
    // array is not listed and stays absent. The unknown tag sits between known ones to show that
    // its place is kept too.
    d.itemOrder = {IT::IndexTags::kInstanceUID, IT::IndexTags::kEditUnitByteCount, 0x7777,
                   IT::IndexTags::kIndexEntryArray};
    d.unknownItems = {{0x7777, {1, 2, 3}}};
    const IT::IndexSegmentData r = Decode(ValueOf(d));
    EXPECT_TRUE(r.has(IT::IndexTags::kIndexEntryArray));
    EXPECT_FALSE(r.has(IT::IndexTags::kDeltaEntryArray));
    EXPECT_TRUE(r.entries.empty());
    ASSERT_EQ(r.unknownItems.size(), 1u);
    EXPECT_EQ(r.unknownItems[0], d.unknownItems[0]);
    EXPECT_EQ(ValueOf(r), ValueOf(d));
}

TEST(IndexSegmentData, SizesEntriesFromCountsStoredAfterTheArray)
{
    IT::IndexSegmentData d = VbeSegment();
    // Here the decoder meets the array before the slice and position table counts, so it cannot
    // split the 27-byte entries until it has seen the later items.
    d.itemOrder = {IT::IndexTags::kInstanceUID, IT::IndexTags::kIndexEntryArray, IT::IndexTags::kSliceCount,
                   IT::IndexTags::kPosTableCount};
    const IT::IndexSegmentData r = Decode(ValueOf(d));
    EXPECT_EQ(r.entries, d.entries);
    EXPECT_EQ(r.sliceOffsets, d.sliceOffsets);
}

TEST(IndexSegmentData, ToleratesEntriesPaddedBeyondTheirContent)
{
    IT::IndexSegmentData d = VbeSegment();
    // The content needs 27 bytes, which leaves 13 bytes of padding in each entry. The decoder must
    // step by the stored size and still read the same fields.
    d.indexEntrySize = 40;
    const IT::IndexSegmentData r = Decode(ValueOf(d));
    EXPECT_EQ(r.indexEntrySize, 40u);
    EXPECT_EQ(r.entries, d.entries);
    EXPECT_EQ(r.posTables, d.posTables);
}

TEST(IndexSegmentData, RefusesMalformedValues)
{
    // Builds a value holding one well-formed item, so that a refusal comes from the item's content
    // and not from its framing.
    auto item = [](std::uint16_t tag, const Bytes& v) {
        MXF::SDK::Writer::LocalSetWriter s;
        s.item(tag, v);
        return s.take();
    };
    auto be32 = [](std::uint32_t x) {
        return Bytes{std::uint8_t(x >> 24), std::uint8_t(x >> 16), std::uint8_t(x >> 8), std::uint8_t(x)};
    };
    auto cat = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        Bytes value;
    };
    // Each value breaks one rule. In the wrapping case 0x10000000 entries of 0x10 bytes make 2^32,
    // which is 0 in 32 bits and would seem to fit the 16 bytes present. In the case after it two
    // slices need 11 + 8 = 19 bytes per entry, but the entries have 11.
    const Case cases[] = {
        {"item header cut", {0x3f, 0x0b, 0x00}},
        {"item longer than the value", {0x3f, 0x0b, 0x00, 0x08, 0, 0, 0}},
        {"wrong fixed length", item(0x3f05, {0, 0, 1})},
        {"entry count overflows the item", item(0x3f0a, cat(be32(0x40000000), be32(11)))},
        {"entry count times size wraps 32 bits", item(0x3f0a, cat(cat(be32(0x10000000), be32(0x10)), Bytes(16)))},
        {"entries smaller than the counts need", cat(item(0x3f08, {2}), item(0x3f0a, cat(be32(1), cat(be32(11), Bytes(11)))))},
        {"delta entries smaller than 6 bytes", item(0x3f09, cat(be32(1), cat(be32(5), Bytes(5))))},
        {"delta count overflows the item", item(0x3f09, cat(be32(0xFFFFFFFF), be32(6)))},
        {"array without its header", item(0x3f0a, {0, 0, 0})},
    };
    for (const Case& c : cases) {
        // A new target for each case, so nothing decoded earlier can influence the next one.
        IT::IndexSegmentData d;
        EXPECT_THROW(IT::decodeIndexSegment(c.value.data(), c.value.size(), d), MXF::SDK::Exceptions::InvalidIndexSegment)
            << c.what;
    }
}
