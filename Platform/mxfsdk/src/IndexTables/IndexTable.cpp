/*
 * Holds the segments of one index table and answers where an edit unit lies in the stream.
 * Segments are kept sorted by start position with no two starts equal, and both adding and finding
 * rely on that order through binary search. A lookup picks one segment and then asks it for the
 * offset and the entry details.
 */
#include "MXF/SDK/IndexTables/IndexTable.h"

#include <algorithm>

#include "MXF/SDK/Exceptions/Exceptions.h"

namespace MXF {
namespace SDK {
namespace IndexTables {

IndexTable::IndexTable(std::uint32_t indexSID, std::uint32_t bodySID) : mIndexSID(indexSID), mBodySID(bodySID) {}

IndexTable::~IndexTable() = default;

// Takes ownership in every case: if the start is already taken and replace is false, the refused
// segment is destroyed on return.
bool IndexTable::add(std::unique_ptr<IndexTableSegment> segment, bool replace)
{
    if (!segment)
        throw Exceptions::InvalidIndexSegment("no segment to add", __FILE__, __LINE__);
    const Types::Position start = segment->indexStartPosition();
    auto at = std::lower_bound(mSegments.begin(), mSegments.end(), start,
                               [](const std::unique_ptr<IndexTableSegment>& s, Types::Position p) {
                                   return s->indexStartPosition() < p;
                               });
    if (at != mSegments.end() && (*at)->indexStartPosition() == start) {
        if (!replace)
            return false;
        *at = std::move(segment);
        return true;
    }
    // Inserting at the lower bound keeps the list sorted without a separate sort.
    mSegments.insert(at, std::move(segment));
    return true;
}

const IndexTableSegment* IndexTable::find(Types::Position position) const
{
    // The last segment starting at or before the position holds it, if any does.
    auto after = std::upper_bound(mSegments.begin(), mSegments.end(), position,
                                  [](Types::Position p, const std::unique_ptr<IndexTableSegment>& s) {
                                      return p < s->indexStartPosition();
                                  });
    // With starts 0, 100 and 200, position 150 makes after point at 200, and one step back gives
    // 100. If after is the first segment, the position lies before them all and there is no step
    // back to take.
    if (after == mSegments.begin())
        return nullptr;
    const IndexTableSegment* s = std::prev(after)->get();
    return s->contains(position) ? s : nullptr;
}

// On failure out is left unchanged. On success out.segment points to a segment the table still
// owns, so it must not be used once that segment is replaced or the table is gone.
bool IndexTable::locate(Types::Position position, EditUnitLocation& out) const
{
    const IndexTableSegment* s = find(position);
    if (!s || !s->streamOffsetOf(position, out.streamOffset))
        return false;
    out.segment = s;
    if (s->isCBE()) {
        out.temporalOffset = 0;
        out.keyFrameOffset = 0;
        out.flags = IndexFlags::kRandomAccess;
        out.size = s->editUnitByteCount();
        return true;
    }
    // streamOffsetOf has already checked that this index lies inside the entry array.
    const std::size_t k = static_cast<std::size_t>(std::uint64_t(position) - std::uint64_t(s->indexStartPosition()));
    const IndexEntryCore& e = s->entryCore(k);
    out.temporalOffset = e.temporalOffset;
    out.keyFrameOffset = e.keyFrameOffset;
    out.flags = e.flags;
    // The size comes from the next entry's offset: 1000 followed by 5000 gives 4000. It stays 0,
    // meaning not known, for a segment's last entry or when the next offset is not larger.
    out.size = 0;
    if (k + 1 < s->indexEntryCount() && s->entryCore(k + 1).streamOffset > e.streamOffset)
        out.size = s->entryCore(k + 1).streamOffset - e.streamOffset;
    return true;
}

// This is the end position of the segment with the highest start, so a single segment starting at
// 10 with duration 5 gives 15.
Types::Position IndexTable::duration() const
{
    return mSegments.empty() ? 0 : mSegments.back()->endPosition();
}

std::size_t IndexTable::totalEntryCount() const
{
    std::size_t n = 0;
    for (const auto& s : mSegments)
        n += s->indexEntryCount();
    return n;
}

}  // namespace IndexTables
}  // namespace SDK
}  // namespace MXF
