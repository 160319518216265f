#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MXF/SDK/IndexTables/IndexTableSegment.h"

namespace Vexilo {

// The fixed fields of one index entry as the lookups use them. Constant-size
// segments have no entries; theirs are made up: every edit unit a key frame in
// stored order at a multiple of the EditUnitByteCount.
struct IndexEntryFields {
    std::int8_t temporalOffset = 0;
    std::int8_t keyFrameOffset = 0;
    std::uint8_t flags = 0;
    std::uint64_t streamOffset = 0;
};

// The edit units a segment really answers for: [start, start + count). A segment
// with entries answers for those it has (never more than its IndexDuration says);
// a constant-size segment for its IndexDuration, or from its start on without end
// when the writer left IndexDuration 0.
std::int64_t SegmentCoverageEnd(const MXF::SDK::IndexTables::IndexTableSegment& segment);
bool IsOpenEndedSegment(const MXF::SDK::IndexTables::IndexTableSegment& segment);
// The entry of position p, which the segment must cover.
IndexEntryFields SegmentEntry(const MXF::SDK::IndexTables::IndexTableSegment& segment, std::int64_t p);

// The segments of a table in start order, as one flat array of start, end and
// segment, so that a position is found by one guess or a short binary search over
// a few cache lines. It does not own the segments and takes no lock: the index
// table guards it.
class IndexSegmentDirectory {
public:
    struct Slot {
        std::int64_t start;
        std::int64_t end;
        const MXF::SDK::IndexTables::IndexTableSegment* segment;
    };

    // Places the segment by its start; a segment with a start already held is not
    // added (the table keeps the first one met). Answers whether it was added.
    bool Insert(const MXF::SDK::IndexTables::IndexTableSegment* segment);
    // The segment that covers p, or null.
    const MXF::SDK::IndexTables::IndexTableSegment* Find(std::int64_t p) const;
    // The slot after the one that starts at START, or null.
    const Slot* After(std::int64_t start) const;

    std::size_t Size() const { return mSlots.size(); }
    bool Empty() const { return mSlots.empty(); }
    const Slot& At(std::size_t i) const { return mSlots[i]; }
    const Slot* Last() const { return mSlots.empty() ? nullptr : &mSlots.back(); }

private:
    std::vector<Slot> mSlots;
    // Edit units per segment when every segment but the last has the same size
    // and they follow each other from the first start; 0 otherwise. Makes the
    // common layout a single guess.
    std::int64_t mUniformSpan = 0;
    void UpdateUniformSpan();
};

}  // namespace Vexilo
