#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/IndexTables/IndexTableSegment.h"

namespace MXF {
namespace SDK {
namespace IndexTables {

// Where an edit unit lies in its essence stream, as the index tells it.
struct MXFSDK_API EditUnitLocation {
    std::uint64_t streamOffset = 0;
    std::int8_t temporalOffset = 0;
    std::int8_t keyFrameOffset = 0;
    std::uint8_t flags = IndexFlags::kRandomAccess;
    // Bytes to the next edit unit when the index knows it (CBE, or a VBE entry that
    // has a successor in the same segment); 0 otherwise.
    std::uint64_t size = 0;
    const IndexTableSegment* segment = nullptr;
};

// The segments of one index SID, in start order. Segments are kept as stored;
// a segment met again (the same start, as when a footer repeats the body's
// segments) is kept once.
class MXFSDK_API IndexTable {
public:
    IndexTable(std::uint32_t indexSID, std::uint32_t bodySID);
    ~IndexTable();
    IndexTable(const IndexTable&) = delete;
    IndexTable& operator=(const IndexTable&) = delete;

    std::uint32_t indexSID() const { return mIndexSID; }
    std::uint32_t bodySID() const { return mBodySID; }

    // Takes ownership. A segment whose start is already held is dropped unless
    // replace is true, in which case it takes the place of the one held. Answers
    // whether the segment is now in the table.
    bool add(std::unique_ptr<IndexTableSegment> segment, bool replace = false);
    // Same, for callers that hand over a raw pointer (the table deletes it).
    bool add(IndexTableSegment* segment, bool replace = false)
    {
        return add(std::unique_ptr<IndexTableSegment>(segment), replace);
    }

    // The segment that covers the position, or null.
    const IndexTableSegment* find(Types::Position position) const;
    bool locate(Types::Position position, EditUnitLocation& out) const;

    std::size_t segmentCount() const { return mSegments.size(); }
    const IndexTableSegment* segment(std::size_t i) const { return i < mSegments.size() ? mSegments[i].get() : nullptr; }
    const IndexTableSegment* first() const { return mSegments.empty() ? nullptr : mSegments.front().get(); }
    // The segment with the greatest start.
    const IndexTableSegment* last() const { return mSegments.empty() ? nullptr : mSegments.back().get(); }
    IndexTableSegment* segment(std::size_t i) { return i < mSegments.size() ? mSegments[i].get() : nullptr; }

    // End of the last segment (start + duration); 0 when empty.
    Types::Position duration() const;
    // The sum of the entries of every VBE segment.
    std::size_t totalEntryCount() const;

private:
    std::uint32_t mIndexSID;
    std::uint32_t mBodySID;
    std::vector<std::unique_ptr<IndexTableSegment>> mSegments;
};

}  // namespace IndexTables
}  // namespace SDK
}  // namespace MXF
