#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/IndexTables/IndexSegmentData.h"
#include "MXF/SDK/Types/Basic.h"
#include "MXF/SDK/Types/Rational.h"
#include "MXF/SDK/Types/UUID.h"

namespace MXF {
namespace SDK {
namespace DataIO {
class DataSink;
}
namespace KLV {
class Packet;
}
namespace IndexTables {

// Index entry flags.
namespace IndexFlags {
constexpr std::uint8_t kRandomAccess = 0x80;
constexpr std::uint8_t kSequenceHeader = 0x40;
constexpr std::uint8_t kForwardPrediction = 0x20;
constexpr std::uint8_t kBackwardPrediction = 0x10;
}  // namespace IndexFlags

// One index entry with its slice offsets and pos table, as callers see it.
struct MXFSDK_API IndexEntry {
    std::int8_t temporalOffset = 0;
    std::int8_t keyFrameOffset = 0;
    std::uint8_t flags = 0;
    std::uint64_t streamOffset = 0;
    std::vector<std::uint32_t> sliceOffsets;
    std::vector<Types::Rational> posTable;
};

// An index table segment, kept exactly as the file stores it: a CBE segment with
// IndexDuration 0 stays so, items keep their order, unknown items are kept. Entries
// are held in flat arrays, so a segment of many thousand entries costs a handful of
// allocations.
class MXFSDK_API IndexTableSegment {
public:
    // An empty segment to fill and serialise.
    IndexTableSegment();
    // From the value of an index table segment KLV. Throws InvalidIndexSegment when
    // an item or array does not fit.
    IndexTableSegment(const std::uint8_t* value, std::size_t length);
    // From a packet of the segment key; reads the whole value from its start. Throws
    // InvalidFormat for a packet of another key or an implausibly large value, and
    // NotEnoughData when the value is cut short.
    explicit IndexTableSegment(KLV::Packet& packet);
    explicit IndexTableSegment(IndexSegmentData data) : mData(std::move(data)) {}

    Types::UUID instanceUID() const { return Types::UUID(mData.instanceUID.data()); }
    void setInstanceUID(const Types::UUID& id);
    Types::Rational indexEditRate() const { return {mData.editRateNumerator, mData.editRateDenominator}; }
    void setIndexEditRate(const Types::Rational& rate);
    Types::Position indexStartPosition() const { return mData.startPosition; }
    void setIndexStartPosition(Types::Position position);
    Types::Length indexDuration() const { return mData.duration; }
    void setIndexDuration(Types::Length duration);
    std::uint32_t editUnitByteCount() const { return mData.editUnitByteCount; }
    void setEditUnitByteCount(std::uint32_t count);
    std::uint32_t indexSID() const { return mData.indexSID; }
    void setIndexSID(std::uint32_t sid);
    std::uint32_t bodySID() const { return mData.bodySID; }
    void setBodySID(std::uint32_t sid);
    // Number of slice offsets per entry (the slices after the first).
    std::uint8_t sliceCount() const { return mData.sliceCount; }
    std::uint8_t posTableCount() const { return mData.posTableCount; }
    // Changing either count resizes every entry's slice offsets or pos table (new
    // values 0).
    void setSliceCount(std::uint8_t count);
    void setPosTableCount(std::uint8_t count);

    // Present in the file (an empty array counts as present).
    bool hasDeltaEntryArray() const { return mData.has(IndexTags::kDeltaEntryArray); }
    bool hasIndexEntryArray() const { return mData.has(IndexTags::kIndexEntryArray); }
    // Constant bytes per edit unit and no entries.
    bool isCBE() const { return mData.editUnitByteCount != 0 && mData.entries.empty(); }

    std::size_t deltaEntryCount() const { return mData.deltaEntries.size(); }
    const DeltaEntry& deltaEntry(std::size_t i) const;
    void addDeltaEntry(const DeltaEntry& entry);

    std::size_t indexEntryCount() const { return mData.entries.size(); }
    IndexEntry indexEntry(std::size_t i) const;
    // The fixed fields of entry i, writable (corrections such as a last entry's
    // temporal offset).
    const IndexEntryCore& entryCore(std::size_t i) const;
    IndexEntryCore& entryCore(std::size_t i);
    std::uint32_t sliceOffset(std::size_t entry, std::size_t slice) const;
    Types::Rational posTableValue(std::size_t entry, std::size_t index) const;
    // Removing and inserting move the entries after i; the counts of slice offsets
    // and pos table values of the entry must match the segment's.
    void removeIndexEntry(std::size_t i);
    void insertIndexEntry(std::size_t i, const IndexEntry& entry);
    void addIndexEntry(const IndexEntry& entry) { insertIndexEntry(indexEntryCount(), entry); }

    // Edit units this segment covers: [start, start + duration). A CBE segment with
    // IndexDuration 0 covers every position from its start.
    bool contains(Types::Position position) const;
    // start + duration, saturated (the start for an open-ended CBE segment).
    Types::Position endPosition() const;

    // The stream offset of an edit unit covered by this segment: entry's offset for
    // VBE, (position - start) * EditUnitByteCount for CBE. False when not covered.
    bool streamOffsetOf(Types::Position position, std::uint64_t& offset) const;

    // The complete KLV (key, length, value).
    std::vector<std::uint8_t> serialize() const { return encodeIndexSegment(mData); }
    // Writes the complete KLV to the sink; answers the bytes written.
    std::uint64_t serialize(DataIO::DataSink& sink) const;

    const IndexSegmentData& data() const { return mData; }

private:
    void checkEntry(std::size_t i) const;

    IndexSegmentData mData;
};

}  // namespace IndexTables
}  // namespace SDK
}  // namespace MXF
