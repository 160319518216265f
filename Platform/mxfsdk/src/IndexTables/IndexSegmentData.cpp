/*
 * Converts between the byte value of an index table segment and IndexSegmentData. The value is a
 * run of items, each a 2-byte tag, a 2-byte length and that many bytes, with numbers in big-endian
 * order. Decoding locates the items, reads the plain fields, and parses the two arrays last. The
 * list itemOrder records which tags were present and in what order, and encoding follows it, so a
 * decoded segment keeps its item order when written again. Slice offsets and pos tables sit in
 * flat arrays beside the entries, and both directions walk them in step.
 */
#include "MXF/SDK/IndexTables/IndexSegmentData.h"

#include <algorithm>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/BER.h"
#include "MXF/SDK/KLV/ByteReader.h"
#include "MXF/SDK/KLV/Keys.h"

namespace MXF {
namespace SDK {
namespace IndexTables {

using namespace IndexTags;

// The order list doubles as the record of which items are present, so there is no separate flag
// per field.
bool IndexSegmentData::has(std::uint16_t tag) const
{
    return std::find(itemOrder.begin(), itemOrder.end(), tag) != itemOrder.end();
}

// Adding a tag once only keeps the encoder from writing its item twice. When the list is not
// empty, a field whose tag was never marked is left out of the encoded value, whatever it holds.
void IndexSegmentData::mark(std::uint16_t tag)
{
    if (!has(tag))
        itemOrder.push_back(tag);
}

// The encoder falls back to this order when itemOrder is empty. Tags missing here, such as
// kExtStartOffset or those of unknown items, are written only if itemOrder names them.
std::vector<std::uint16_t> IndexSegmentData::standardItemOrder()
{
    return {kInstanceUID, kIndexEditRate,  kIndexStartPosition, kIndexDuration,   kEditUnitByteCount, kIndexSID,
            kBodySID,     kSliceCount,     kPosTableCount,      kDeltaEntryArray, kIndexEntryArray};
}

namespace {

// These readers do no bounds check; the caller must have checked that the bytes are there.
inline std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
inline std::uint32_t be32(const std::uint8_t* p)
{
    // Each byte is widened to unsigned before the shift, since a top byte of 80 or more shifted as
    // an int would reach the sign bit.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
inline std::uint64_t be64(const std::uint8_t* p) { return (std::uint64_t(be32(p)) << 32) | be32(p + 4); }

// The caller passes its own __LINE__, so the exception points at the check that failed and not at
// this helper.
[[noreturn]] void fail(const char* what, int line)
{
    throw Exceptions::InvalidIndexSegment(what, __FILE__, line);
}

void expectLength(std::uint16_t length, std::uint16_t expected, int line)
{
    if (length != expected)
        fail("index segment item has the wrong length", line);
}

// A located item. The value points into the caller's buffer and is not a copy, so an Item must not
// outlive the decoding call.
struct Item {
    std::uint16_t tag;
    const std::uint8_t* value;
    std::uint16_t length;
};

// Layout: a 4-byte count, a 4-byte entry size, then the entries. Each entry has a signed pos table
// index, a slice number and a 4-byte element delta, 6 bytes in all.
void decodeDeltas(const Item& item, IndexSegmentData& out)
{
    if (item.length < 8)
        fail("delta entry array shorter than its header", __LINE__);
    const std::uint32_t count = be32(item.value);
    const std::uint32_t size = be32(item.value + 4);
    if (size < 6)
        fail("delta entries smaller than 6 bytes", __LINE__);
    // The product is taken in 64 bits: a count of 0x80000000 with size 6 would wrap to 0 in 32
    // bits and pass. With sizes of at least 6 and at most 65527 bytes after the header, the count
    // cannot exceed 10921, which bounds the resize below. Bytes left over after the last entry are
    // accepted.
    if (std::uint64_t(count) * size > std::uint64_t(item.length) - 8)
        fail("delta entry array longer than its item", __LINE__);
    out.deltaEntrySize = size;
    out.deltaEntries.resize(count);
    const std::uint8_t* p = item.value + 8;
    // Stepping by the stored size, not by 6, skips extra bytes that a larger entry carries.
    for (std::uint32_t i = 0; i < count; ++i, p += size) {
        DeltaEntry& d = out.deltaEntries[i];
        d.posTableIndex = static_cast<std::int8_t>(p[0]);
        d.slice = p[1];
        d.elementDelta = be32(p + 2);
    }
}

// Needs sliceCount and posTableCount already set in out, because they fix how each entry is split
// up. An entry is 11 fixed bytes, 4 per slice offset and 8 per pos table value, so 2 slices and 1
// pos table value use 11 + 8 + 8 = 27 bytes.
void decodeEntries(const Item& item, IndexSegmentData& out)
{
    if (item.length < 8)
        fail("index entry array shorter than its header", __LINE__);
    const std::uint32_t count = be32(item.value);
    const std::uint32_t size = be32(item.value + 4);
    const std::uint32_t needed = out.minimumIndexEntrySize();
    // Without this check the inner loops could read past an entry, and past the buffer on the last
    // one.
    if (size < needed)
        fail("index entries smaller than the slice and pos table counts need", __LINE__);
    if (std::uint64_t(count) * size > std::uint64_t(item.length) - 8)
        fail("index entry array longer than its item", __LINE__);
    out.indexEntrySize = size;
    const unsigned nsl = out.sliceCount;
    const unsigned npe = out.posTableCount;
    out.entries.resize(count);
    // One flat array for all entries: the offset of slice s in entry i is at i * nsl + s. The pos
    // tables work alike, with two numbers per value.
    out.sliceOffsets.resize(std::size_t(count) * nsl);
    out.posTables.resize(std::size_t(count) * npe * 2);
    const std::uint8_t* p = item.value + 8;
    IndexEntryCore* e = out.entries.data();
    std::uint32_t* slices = out.sliceOffsets.data();
    std::int32_t* pos = out.posTables.data();
    for (std::uint32_t i = 0; i < count; ++i, p += size, ++e) {
        e->temporalOffset = static_cast<std::int8_t>(p[0]);
        e->keyFrameOffset = static_cast<std::int8_t>(p[1]);
        e->flags = p[2];
        e->streamOffset = be64(p + 3);
        // The variable part starts after the 1 + 1 + 1 + 8 fixed bytes. The cursor q moves within
        // the entry while p moves by the stored size, so padding does not shift the next entry.
        const std::uint8_t* q = p + 11;
        for (unsigned s = 0; s < nsl; ++s, q += 4)
            *slices++ = be32(q);
        for (unsigned t = 0; t < 2 * npe; ++t, q += 4)
            *pos++ = static_cast<std::int32_t>(be32(q));
    }
}

}  // namespace

void decodeIndexSegment(const std::uint8_t* value, std::size_t length, IndexSegmentData& out)
{
    // Clears everything a reused object held, so that fields absent from this value do not keep
    // old data. If decoding throws later, out is left partly filled.
    out = IndexSegmentData();
    // Slice and pos table counts size the entries, and a writer may store them after
    // the entry array, so the items are located first and the arrays parsed last.
    std::vector<Item> items;
    items.reserve(16);
    std::size_t at = 0;
    while (at < length) {
        if (length - at < 4)
            fail("index segment ends inside an item header", __LINE__);
        const std::uint16_t tag = be16(value + at);
        const std::uint16_t itemLength = be16(value + at + 2);
        at += 4;
        // Comparing with the remainder avoids adding an untrusted length to the offset. It also
        // keeps at from passing length, so the subtractions in this loop cannot wrap.
        if (itemLength > length - at)
            fail("index segment item longer than the segment", __LINE__);
        items.push_back({tag, value + at, itemLength});
        at += itemLength;
    }

    // These point into items, which must not grow from here on, or the pointers would dangle.
    const Item* deltas = nullptr;
    const Item* entries = nullptr;
    for (const Item& item : items) {
        const std::uint8_t* v = item.value;
        switch (item.tag) {
        case kInstanceUID:
            expectLength(item.length, 16, __LINE__);
            std::copy(v, v + 16, out.instanceUID.begin());
            break;
        case kIndexEditRate:
            expectLength(item.length, 8, __LINE__);
            out.editRateNumerator = static_cast<std::int32_t>(be32(v));
            out.editRateDenominator = static_cast<std::int32_t>(be32(v + 4));
            break;
        case kIndexStartPosition:
            expectLength(item.length, 8, __LINE__);
            out.startPosition = static_cast<std::int64_t>(be64(v));
            break;
        case kIndexDuration:
            expectLength(item.length, 8, __LINE__);
            out.duration = static_cast<std::int64_t>(be64(v));
            break;
        case kEditUnitByteCount:
            expectLength(item.length, 4, __LINE__);
            out.editUnitByteCount = be32(v);
            break;
        case kIndexSID:
            expectLength(item.length, 4, __LINE__);
            out.indexSID = be32(v);
            break;
        case kBodySID:
            expectLength(item.length, 4, __LINE__);
            out.bodySID = be32(v);
            break;
        case kSliceCount:
            expectLength(item.length, 1, __LINE__);
            out.sliceCount = v[0];
            break;
        case kPosTableCount:
            expectLength(item.length, 1, __LINE__);
            out.posTableCount = v[0];
            break;
        case kExtStartOffset:
            expectLength(item.length, 8, __LINE__);
            out.extStartOffset = be64(v);
            break;
        case kVBEByteCount:
            expectLength(item.length, 8, __LINE__);
            out.vbeByteCount = be64(v);
            break;
        case kSingleIndexLocation:
            expectLength(item.length, 1, __LINE__);
            out.singleIndexLocation = v[0];
            break;
        case kSingleEssenceLocation:
            expectLength(item.length, 1, __LINE__);
            out.singleEssenceLocation = v[0];
            break;
        case kForwardIndexDirection:
            expectLength(item.length, 1, __LINE__);
            out.forwardIndexDirection = v[0];
            break;
        case kDeltaEntryArray:
            // Only remembered here; if the array is repeated, the last one is parsed and the
            // earlier ones are ignored.
            deltas = &item;
            break;
        case kIndexEntryArray:
            entries = &item;
            break;
        default:
            // Each occurrence is kept, even when a tag repeats, because the encoder writes them
            // all back.
            out.unknownItems.push_back({item.tag, std::vector<std::uint8_t>(v, v + item.length)});
            break;
        }
        // A repeated item keeps its first place in the order; its last value stands.
        out.mark(item.tag);
    }
    if (deltas)
        decodeDeltas(*deltas, out);
    // Runs after the whole loop, so the counts are final even when their items follow the entry
    // array.
    if (entries)
        decodeEntries(*entries, out);
    // Positions of real files stay far inside 62 bits; beyond that, sums of a
    // start with a duration or an entry count would leave the 64-bit range.
    constexpr std::int64_t kMaxPosition = std::int64_t{1} << 61;
    // The duration may be negative here, down to the same distance from zero, while the start may
    // not.
    if (out.startPosition < 0 || out.startPosition > kMaxPosition || out.duration < -kMaxPosition ||
        out.duration > kMaxPosition)
        fail("index segment positions beyond the range of real files", __LINE__);
}

// Writes the items in the order of itemOrder, or in the standard order if that is empty. Throws
// when the flat arrays do not fit the entries or when an item exceeds its 2-byte length.
std::vector<std::uint8_t> encodeIndexSegmentValue(const IndexSegmentData& d)
{
    KLV::ByteWriter out;
    auto header = [&](std::uint16_t tag, std::uint64_t len) {
        // The limit bounds the arrays. With the 8-byte array header, 5957 entries of 11 bytes make
        // exactly 65535 bytes, and one more entry throws.
        if (len > 0xFFFF)
            throw Exceptions::InvalidLength("index segment item longer than 65535 bytes", __FILE__, __LINE__);
        out.u16(tag);
        out.u16(static_cast<std::uint16_t>(len));
    };
    auto zeros = [&](std::size_t n) { out.data().insert(out.data().end(), n, 0); };
    std::vector<std::uint16_t> order = d.itemOrder;
    if (order.empty()) {
        for (std::uint16_t tag : IndexSegmentData::standardItemOrder()) {
            // In the fallback order, empty arrays and a zero pos table count are left out. An
            // explicit itemOrder is followed as it stands, so a marked array without entries is
            // written with a count of 0.
            if ((tag == kDeltaEntryArray && d.deltaEntries.empty()) || (tag == kIndexEntryArray && d.entries.empty()) ||
                (tag == kPosTableCount && d.posTableCount == 0))
                continue;
            order.push_back(tag);
        }
    }
    // The entry loop below advances raw pointers through both arrays without bounds checks, so
    // their sizes must match exactly before anything is written.
    if (d.sliceOffsets.size() != d.entries.size() * d.sliceCount ||
        d.posTables.size() != d.entries.size() * d.posTableCount * 2)
        throw Exceptions::InvalidIndexSegment("slice offsets or pos tables do not match the entry count", __FILE__,
                                              __LINE__);
    for (std::uint16_t tag : order) {
        switch (tag) {
        case kInstanceUID:
            header(tag, 16);
            out.bytes(d.instanceUID.data(), 16);
            break;
        case kIndexEditRate:
            header(tag, 8);
            out.u32(static_cast<std::uint32_t>(d.editRateNumerator));
            out.u32(static_cast<std::uint32_t>(d.editRateDenominator));
            break;
        case kIndexStartPosition:
            header(tag, 8);
            out.u64(static_cast<std::uint64_t>(d.startPosition));
            break;
        case kIndexDuration:
            header(tag, 8);
            out.u64(static_cast<std::uint64_t>(d.duration));
            break;
        case kEditUnitByteCount:
            header(tag, 4);
            out.u32(d.editUnitByteCount);
            break;
        case kIndexSID:
            header(tag, 4);
            out.u32(d.indexSID);
            break;
        case kBodySID:
            header(tag, 4);
            out.u32(d.bodySID);
            break;
        case kSliceCount:
            header(tag, 1);
            out.u8(d.sliceCount);
            break;
        case kPosTableCount:
            header(tag, 1);
            out.u8(d.posTableCount);
            break;
        case kExtStartOffset:
            header(tag, 8);
            out.u64(d.extStartOffset);
            break;
        case kVBEByteCount:
            header(tag, 8);
            out.u64(d.vbeByteCount);
            break;
        case kSingleIndexLocation:
            header(tag, 1);
            out.u8(d.singleIndexLocation);
            break;
        case kSingleEssenceLocation:
            header(tag, 1);
            out.u8(d.singleEssenceLocation);
            break;
        case kForwardIndexDirection:
            header(tag, 1);
            out.u8(d.forwardIndexDirection);
            break;
        case kDeltaEntryArray: {
            // Raising a smaller size to 6 keeps the padding length size - 6 from wrapping.
            const std::uint32_t size = d.deltaEntrySize < 6 ? 6 : d.deltaEntrySize;
            header(tag, 8 + std::uint64_t(size) * d.deltaEntries.size());
            out.u32(static_cast<std::uint32_t>(d.deltaEntries.size()));
            out.u32(size);
            for (const DeltaEntry& e : d.deltaEntries) {
                out.u8(static_cast<std::uint8_t>(e.posTableIndex));
                out.u8(e.slice);
                out.u32(e.elementDelta);
                zeros(size - 6);
            }
            break;
        }
        case kIndexEntryArray: {
            // The size is the stride written to the file and used is the part filled with fields.
            // The size must not be below used, or the unsigned padding length at the end of each
            // entry would wrap.
            const std::uint32_t size = d.effectiveIndexEntrySize();
            const std::uint32_t used = d.minimumIndexEntrySize();
            header(tag, 8 + std::uint64_t(size) * d.entries.size());
            out.u32(static_cast<std::uint32_t>(d.entries.size()));
            out.u32(size);
            const std::uint32_t* slices = d.sliceOffsets.data();
            const std::int32_t* pos = d.posTables.data();
            for (const IndexEntryCore& e : d.entries) {
                out.u8(static_cast<std::uint8_t>(e.temporalOffset));
                out.u8(static_cast<std::uint8_t>(e.keyFrameOffset));
                out.u8(e.flags);
                out.u64(e.streamOffset);
                for (unsigned s = 0; s < d.sliceCount; ++s)
                    out.u32(*slices++);
                for (unsigned t = 0; t < 2u * d.posTableCount; ++t)
                    out.u32(static_cast<std::uint32_t>(*pos++));
                // Pads to the stride. Decoding skips such extra bytes without storing them, so
                // they come back as zeros whatever they held.
                zeros(size - used);
            }
            break;
        }
        default:
            // Unknown items of one tag are written together at the tag's place.
            for (const UnknownIndexItem& item : d.unknownItems) {
                if (item.tag == tag) {
                    header(tag, item.value.size());
                    out.bytes(item.value.data(), item.value.size());
                }
            }
            break;
        }
    }
    // The writer is about to go away, so its buffer is moved out instead of copied.
    return std::move(out.data());
}

// Puts the 16-byte segment key and a BER length in front of the encoded value.
std::vector<std::uint8_t> encodeIndexSegment(const IndexSegmentData& data)
{
    const std::vector<std::uint8_t> value = encodeIndexSegmentValue(data);
    const std::uint8_t* key = KLV::Keys::kIndexTableSegment.data();
    std::vector<std::uint8_t> klv(key, key + 16);
    std::uint8_t ber[KLV::BER::kMaxSize];
    // Lengths below 2^24 fit the 4-byte form, a marker byte and three length bytes: 300 becomes 83
    // 00 01 2C. Larger ones take the 9-byte form.
    const std::size_t n = KLV::BER::encode(value.size(), ber, value.size() < (1u << 24) ? 4 : 9);
    klv.insert(klv.end(), ber, ber + n);
    klv.insert(klv.end(), value.begin(), value.end());
    return klv;
}

}  // namespace IndexTables
}  // namespace SDK
}  // namespace MXF
