#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/MetaMetadata/StandardModel.h"

namespace MXF {
namespace SDK {
namespace IndexTables {

// Local tags of the index table segment set, as the data model gives them.
namespace IndexTags {
#define MXF_INDEX_TAG(Name) \
    MetaMetadata::StandardModel::localTagOf(MetaMetadata::StandardModel::kIndexTableSegment_##Name)
constexpr std::uint16_t kInstanceUID = MXF_INDEX_TAG(SegmentInstanceUID);
constexpr std::uint16_t kIndexEditRate = MXF_INDEX_TAG(IndexEditRate);
constexpr std::uint16_t kIndexStartPosition = MXF_INDEX_TAG(IndexStartPosition);
constexpr std::uint16_t kIndexDuration = MXF_INDEX_TAG(IndexDuration);
constexpr std::uint16_t kEditUnitByteCount = MXF_INDEX_TAG(EditUnitByteCount);
constexpr std::uint16_t kIndexSID = MXF_INDEX_TAG(SegmentIndexSID);
constexpr std::uint16_t kBodySID = MXF_INDEX_TAG(SegmentBodySID);
constexpr std::uint16_t kSliceCount = MXF_INDEX_TAG(SliceCount);
constexpr std::uint16_t kDeltaEntryArray = MXF_INDEX_TAG(DeltaEntryArray);
constexpr std::uint16_t kIndexEntryArray = MXF_INDEX_TAG(IndexEntryArray);
constexpr std::uint16_t kPosTableCount = MXF_INDEX_TAG(PosTableCount);
constexpr std::uint16_t kExtStartOffset = MXF_INDEX_TAG(ExtStartOffset);
constexpr std::uint16_t kVBEByteCount = MXF_INDEX_TAG(VBEByteCount);
constexpr std::uint16_t kSingleIndexLocation = MXF_INDEX_TAG(SingleIndexLocation);
constexpr std::uint16_t kSingleEssenceLocation = MXF_INDEX_TAG(SingleEssenceLocation);
constexpr std::uint16_t kForwardIndexDirection = MXF_INDEX_TAG(ForwardIndexDirection);
#undef MXF_INDEX_TAG
}  // namespace IndexTags

struct DeltaEntry {
    std::int8_t posTableIndex = 0;
    std::uint8_t slice = 0;
    std::uint32_t elementDelta = 0;
    bool operator==(const DeltaEntry& o) const
    {
        return posTableIndex == o.posTableIndex && slice == o.slice && elementDelta == o.elementDelta;
    }
};

// The fixed part of an index entry; slice offsets and pos table values are kept in
// flat arrays beside it so that parsing a segment costs no allocation per entry.
struct IndexEntryCore {
    std::int8_t temporalOffset = 0;
    std::int8_t keyFrameOffset = 0;
    std::uint8_t flags = 0;
    std::uint64_t streamOffset = 0;
    bool operator==(const IndexEntryCore& o) const
    {
        return temporalOffset == o.temporalOffset && keyFrameOffset == o.keyFrameOffset && flags == o.flags &&
               streamOffset == o.streamOffset;
    }
};

// A local item the segment does not interpret, kept so that it is written back.
struct UnknownIndexItem {
    std::uint16_t tag = 0;
    std::vector<std::uint8_t> value;
    bool operator==(const UnknownIndexItem& o) const { return tag == o.tag && value == o.value; }
};

// Everything an index table segment holds, exactly as stored: which items were
// present, their order, and the entry arrays. The parser fills it and the writer
// emits it, so a segment read and written again gives the same items.
struct MXFSDK_API IndexSegmentData {
    std::array<std::uint8_t, 16> instanceUID{};
    std::int32_t editRateNumerator = 0;
    std::int32_t editRateDenominator = 0;
    std::int64_t startPosition = 0;
    std::int64_t duration = 0;
    std::uint32_t editUnitByteCount = 0;
    std::uint32_t indexSID = 0;
    std::uint32_t bodySID = 0;
    std::uint8_t sliceCount = 0;
    std::uint8_t posTableCount = 0;
    std::uint64_t extStartOffset = 0;
    std::uint64_t vbeByteCount = 0;
    std::uint8_t singleIndexLocation = 0;
    std::uint8_t singleEssenceLocation = 0;
    std::uint8_t forwardIndexDirection = 0;

    // Local tags of the items present, in stored order (unknown items included).
    std::vector<std::uint16_t> itemOrder;

    std::vector<DeltaEntry> deltaEntries;
    // Stored size of one delta entry (6 unless a writer padded them).
    std::uint32_t deltaEntrySize = 6;

    std::vector<IndexEntryCore> entries;
    // entries.size() * sliceCount values, entry by entry.
    std::vector<std::uint32_t> sliceOffsets;
    // entries.size() * posTableCount (numerator, denominator) pairs, entry by entry.
    std::vector<std::int32_t> posTables;
    // Stored size of one index entry; 0 means the size the counts give.
    std::uint32_t indexEntrySize = 0;

    std::vector<UnknownIndexItem> unknownItems;

    bool has(std::uint16_t tag) const;
    // Adds the tag to the stored order when it is not there yet.
    void mark(std::uint16_t tag);
    std::uint32_t minimumIndexEntrySize() const { return 11u + 4u * sliceCount + 8u * posTableCount; }
    std::uint32_t effectiveIndexEntrySize() const
    {
        return indexEntrySize > minimumIndexEntrySize() ? indexEntrySize : minimumIndexEntrySize();
    }

    // The order a new segment's items are written in.
    static std::vector<std::uint16_t> standardItemOrder();
};

// Parses the value of an index table segment KLV. Every count and item length is
// checked against the bytes there before anything is allocated. Throws
// InvalidIndexSegment for an item or array that does not fit, InvalidFormat for a
// value that is not a local set.
MXFSDK_API void decodeIndexSegment(const std::uint8_t* value, std::size_t length, IndexSegmentData& out);

// The value bytes of the segment (the local set), items in data.itemOrder.
MXFSDK_API std::vector<std::uint8_t> encodeIndexSegmentValue(const IndexSegmentData& data);
// The complete KLV: key, 4-byte BER length (9 bytes when larger), value.
MXFSDK_API std::vector<std::uint8_t> encodeIndexSegment(const IndexSegmentData& data);

}  // namespace IndexTables
}  // namespace SDK
}  // namespace MXF
