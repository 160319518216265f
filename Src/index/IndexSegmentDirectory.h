#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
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

// The edit units a segment really answers for: [start, end). A segment with
// entries answers for those it has (never more than its IndexDuration says); a
// constant-size segment for its IndexDuration, or from its start on without end
// when the writer left IndexDuration 0.
std::int64_t SegmentCoverageEnd(const MXF::SDK::IndexTables::IndexTableSegment& segment);
// The entry of position p, which the segment must cover.
IndexEntryFields SegmentEntry(const MXF::SDK::IndexTables::IndexTableSegment& segment, std::int64_t p);

// What a lookup needs of one segment, copied out of the directory so that the
// segment object itself is not touched on the way to an entry.
struct SegmentView {
    const MXF::SDK::IndexTables::IndexTableSegment* segment = nullptr;
    std::int64_t start = 0;
    std::int64_t end = 0;
    const MXF::SDK::IndexTables::IndexEntryCore* entries = nullptr;  // null for constant-size segments
    std::uint32_t editUnitByteCount = 0;
    // Where an edit unit's first element lies: delta entry 0's element delta in
    // the slice it names (slice 0 when the writer left the delta array empty).
    std::uint32_t firstElementDelta = 0;
    std::uint8_t firstElementSlice = 0;
    std::uint8_t sliceCount = 0;
    const std::uint32_t* sliceOffsets = nullptr;
    // Temporal offset, key-frame offset and flags of each entry in four bytes, so
    // that the order and GOP lookups walk a quarter of the memory.
    const std::uint32_t* order = nullptr;

    static SegmentView Of(const MXF::SDK::IndexTables::IndexTableSegment& segment);
    bool Covers(std::int64_t p) const { return segment && p >= start && p < end; }
    IndexEntryFields Entry(std::int64_t p) const;
    // The same without the stream offset (left 0), from the compact copy.
    IndexEntryFields Order(std::int64_t p) const;
    // The stream offset of the first element of edit unit p.
    std::uint64_t FirstElementOffset(std::int64_t p) const;
};

// The segments of a table in start order, as one flat array, so that a position
// is found by one guess or a short binary search over a few cache lines.
//
// Lookups run on many threads while an on-demand search adds segments, and they
// must not pay for a lock: readers take no lock and write nothing shared. They
// read under a sequence count and retry when an insertion ran meanwhile; an
// array outgrown by insertions is kept until the directory goes, so a reader
// never reads freed memory. Arrays double, so what is kept stays below the size
// of the last one. Insertions must be serialised by the caller.
class IndexSegmentDirectory {
public:
    IndexSegmentDirectory();
    ~IndexSegmentDirectory();
    IndexSegmentDirectory(const IndexSegmentDirectory&) = delete;
    IndexSegmentDirectory& operator=(const IndexSegmentDirectory&) = delete;

    // Places the segment by its start; a segment with a start already held is not
    // added. Answers whether it was added. Writers only, one at a time.
    bool Insert(const MXF::SDK::IndexTables::IndexTableSegment* segment);
    // Puts the segment in the place of the one held with the same start, which
    // the caller keeps alive as long as the directory (readers may still be on
    // it). False when no segment of that start is held. Writers only.
    bool Replace(const MXF::SDK::IndexTables::IndexTableSegment* segment);

    // The segment that covers p. Any thread, without a lock.
    bool Find(std::int64_t p, SegmentView& view) const;

    // Stable while no insertion runs: for the writer's side only.
    std::size_t Size() const { return mCount.load(std::memory_order_acquire); }
    SegmentView At(std::size_t i) const;

private:
    struct Slot {
        std::atomic<std::int64_t> start{0};
        std::atomic<std::int64_t> end{0};
        std::atomic<const MXF::SDK::IndexTables::IndexTableSegment*> segment{nullptr};
        std::atomic<const MXF::SDK::IndexTables::IndexEntryCore*> entries{nullptr};
        std::atomic<std::uint32_t> editUnitByteCount{0};
        std::atomic<std::uint32_t> firstElementDelta{0};
        std::atomic<std::uint8_t> firstElementSlice{0};
        std::atomic<std::uint8_t> sliceCount{0};
        std::atomic<const std::uint32_t*> sliceOffsets{nullptr};
        std::atomic<const std::uint32_t*> order{nullptr};
    };
    struct SlotArray {
        explicit SlotArray(std::size_t n) : capacity(n), slots(new Slot[n]) {}
        const std::size_t capacity;
        std::unique_ptr<Slot[]> slots;
    };

    static void Copy(const Slot& from, Slot& to);
    const std::uint32_t* MakeOrder(const MXF::SDK::IndexTables::IndexTableSegment* segment);
    static void Fill(const MXF::SDK::IndexTables::IndexTableSegment* segment, const std::uint32_t* order, Slot& to);
    static SegmentView Read(const Slot& slot);
    bool FindIn(const SlotArray& array, std::size_t count, std::int64_t span, double perUnit, std::int64_t p,
                SegmentView& view) const;
    std::int64_t UniformSpan(const SlotArray& array, std::size_t count) const;
    // The first of COUNT slots whose segment starts at or after START.
    static std::size_t FirstSlotFrom(const SlotArray& array, std::size_t count, std::int64_t start);
    // The uniform span (0: none) and its reciprocal for the readers.
    void StoreUniformSpan(std::int64_t span);

    std::atomic<std::uint64_t> mSequence{0};
    std::atomic<const SlotArray*> mArray{nullptr};
    std::atomic<std::size_t> mCount{0};
    // Edit units per segment when every segment but the last has the same size
    // and they follow each other: the common layout is then found by one guess.
    std::atomic<std::int64_t> mUniformSpan{0};
    // 1 / span: a multiplication is much cheaper than a 64-bit division.
    std::atomic<double> mPerUnit{0.0};
    // Writer's side.
    std::vector<std::unique_ptr<SlotArray>> mArrays;
    std::vector<std::unique_ptr<std::uint32_t[]>> mOrders;
};

// The lookups' hot path, inline so that a lookup costs few instructions and
// several can be on their way to memory at once.

inline IndexEntryFields SegmentView::Entry(std::int64_t p) const
{
    IndexEntryFields out;
    const std::uint64_t k = static_cast<std::uint64_t>(p - start);
    if (!entries) {
        out.flags = MXF::SDK::IndexTables::IndexFlags::kRandomAccess;
        out.streamOffset = k * editUnitByteCount;
        return out;
    }
    const MXF::SDK::IndexTables::IndexEntryCore& e = entries[k];
    out.temporalOffset = e.temporalOffset;
    out.keyFrameOffset = e.keyFrameOffset;
    out.flags = e.flags;
    out.streamOffset = e.streamOffset;
    return out;
}

inline IndexEntryFields SegmentView::Order(std::int64_t p) const
{
    IndexEntryFields out;
    if (!order) {
        out.flags = MXF::SDK::IndexTables::IndexFlags::kRandomAccess;
        return out;
    }
    const std::uint32_t packed = order[static_cast<std::size_t>(p - start)];
    out.temporalOffset = static_cast<std::int8_t>(packed & 0xff);
    out.keyFrameOffset = static_cast<std::int8_t>((packed >> 8) & 0xff);
    out.flags = static_cast<std::uint8_t>(packed >> 16);
    return out;
}

inline std::uint64_t SegmentView::FirstElementOffset(std::int64_t p) const
{
    std::uint64_t offset = Entry(p).streamOffset + firstElementDelta;
    if (firstElementSlice != 0 && sliceOffsets)
        offset += sliceOffsets[static_cast<std::size_t>(p - start) * sliceCount + (firstElementSlice - 1u)];
    return offset;
}

inline SegmentView IndexSegmentDirectory::Read(const Slot& slot)
{
    SegmentView view;
    view.segment = slot.segment.load(std::memory_order_relaxed);
    view.start = slot.start.load(std::memory_order_relaxed);
    view.end = slot.end.load(std::memory_order_relaxed);
    view.entries = slot.entries.load(std::memory_order_relaxed);
    view.editUnitByteCount = slot.editUnitByteCount.load(std::memory_order_relaxed);
    view.firstElementDelta = slot.firstElementDelta.load(std::memory_order_relaxed);
    view.firstElementSlice = slot.firstElementSlice.load(std::memory_order_relaxed);
    view.sliceCount = slot.sliceCount.load(std::memory_order_relaxed);
    view.sliceOffsets = slot.sliceOffsets.load(std::memory_order_relaxed);
    view.order = slot.order.load(std::memory_order_relaxed);
    return view;
}

inline bool IndexSegmentDirectory::FindIn(const SlotArray& array, std::size_t count, std::int64_t span,
                                          double perUnit, std::int64_t p, SegmentView& view) const
{
    // COUNT and SPAN may belong to a newer state than ARRAY while an insertion
    // runs; bounding by the array's own capacity keeps every read inside it, and
    // the caller throws such a result away.
    count = std::min(count, array.capacity);
    if (count == 0)
        return false;
    const Slot* slots = array.slots.get();
    const std::int64_t first = slots[0].start.load(std::memory_order_relaxed);
    if (p < first)
        return false;
    std::size_t i;
    if (span > 0) {
        const std::int64_t offset = p - first;
        // A guess past the last slot is the last slot; the conversion is made only
        // for values inside the range.
        const double scaled = static_cast<double>(offset) * perUnit;
        std::int64_t guess = scaled < static_cast<double>(count) ? static_cast<std::int64_t>(scaled)
                                                                 : static_cast<std::int64_t>(count);
        // The product may be off by one either way from rounding.
        if (guess * span > offset)
            --guess;
        else if ((guess + 1) * span <= offset)
            ++guess;
        i = guess < static_cast<std::int64_t>(count) ? static_cast<std::size_t>(guess) : count - 1;
    } else {
        // The last slot that starts at or before p.
        std::size_t low = 0, high = count;
        while (high - low > 1) {
            const std::size_t middle = low + (high - low) / 2;
            if (slots[middle].start.load(std::memory_order_relaxed) <= p)
                low = middle;
            else
                high = middle;
        }
        i = low;
    }
    view = Read(slots[i]);
    return view.Covers(p);
}

inline bool IndexSegmentDirectory::Find(std::int64_t p, SegmentView& view) const
{
    for (;;) {
        const std::uint64_t before = mSequence.load(std::memory_order_acquire);
        if (before & 1) {
            std::this_thread::yield();
            continue;
        }
        const SlotArray* array = mArray.load(std::memory_order_relaxed);
        const bool found = FindIn(*array, mCount.load(std::memory_order_relaxed), mUniformSpan.load(std::memory_order_relaxed),
                                  mPerUnit.load(std::memory_order_relaxed), p, view);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (mSequence.load(std::memory_order_relaxed) == before)
            return found;
    }
}

}  // namespace Vexilo
