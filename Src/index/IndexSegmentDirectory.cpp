/*
 * Keeps index segments sorted by start in a flat array of atomic slots, which lookups read without
 * a lock while a single writer changes it. Each segment is reduced to a view of its coverage and
 * data pointers, joined by a packed copy of its entries' order fields. Insert and Replace find the
 * slot by binary search and build the packed copy first, then change slots, count and uniform span
 * between two steps of the sequence count: odd while changing, even when done. Slots point into
 * the segments, so these must stay alive and unchanged while held.
 */
#include "index/IndexSegmentDirectory.h"

#include <algorithm>
#include <limits>

namespace Vexilo {

using MXF::SDK::IndexTables::IndexEntryCore;
using MXF::SDK::IndexTables::IndexTableSegment;

namespace {

constexpr std::int64_t kNoEnd = std::numeric_limits<std::int64_t>::max();
constexpr std::size_t kFirstCapacity = 64;
constexpr auto kRelaxed = std::memory_order_relaxed;

std::int64_t SaturatedEnd(std::int64_t start, std::int64_t count)
{
    if (count <= 0)
        return start;
    // Compared by subtraction, because start + count could overflow; a range that would pass the
    // maximum ends at kNoEnd.
    return start > kNoEnd - count ? kNoEnd : start + count;
}

}  // namespace

std::int64_t SegmentCoverageEnd(const IndexTableSegment& segment)
{
    const std::int64_t start = segment.indexStartPosition();
    if (segment.isCBE())
        return segment.indexDuration() > 0 ? SaturatedEnd(start, segment.indexDuration()) : kNoEnd;
    std::int64_t count = static_cast<std::int64_t>(segment.indexEntryCount());
    // With start 1000, 250 entries and a duration of 240 the end is 1240; with duration 0 all
    // entries count and it is 1250.
    if (segment.indexDuration() > 0)
        count = std::min<std::int64_t>(count, segment.indexDuration());
    return SaturatedEnd(start, count);
}

SegmentView SegmentView::Of(const IndexTableSegment& segment)
{
    SegmentView view;
    view.segment = &segment;
    view.start = segment.indexStartPosition();
    view.end = SegmentCoverageEnd(segment);
    const bool constant = segment.isCBE();
    // Null entries are what makes Entry() compute offsets from editUnitByteCount instead of
    // reading memory.
    view.entries = constant ? nullptr : segment.data().entries.data();
    view.editUnitByteCount = segment.editUnitByteCount();
    if (segment.deltaEntryCount() > 0) {
        view.firstElementDelta = segment.deltaEntry(0).elementDelta;
        view.firstElementSlice = segment.deltaEntry(0).slice;
    }
    // Slice offsets name the slices after the first: slice s starts at offset
    // s - 1 of the entry. A slice the entries do not have is not followed.
    view.sliceCount = constant ? 0 : segment.sliceCount();
    // FirstElementOffset reads sliceOffsets[k * sliceCount + slice - 1]. With sliceCount 2 and
    // slice 3 that would land in the next entry's offsets, and past the array for the last entry.
    if (view.firstElementSlice > view.sliceCount)
        view.firstElementSlice = 0;
    view.sliceOffsets = view.sliceCount ? segment.data().sliceOffsets.data() : nullptr;
    return view;
}

IndexEntryFields SegmentEntry(const IndexTableSegment& segment, std::int64_t p)
{
    return SegmentView::Of(segment).Entry(p);
}

IndexSegmentDirectory::IndexSegmentDirectory()
{
    // An array must exist before the first Find, which dereferences mArray even when no segment is
    // held.
    mArrays.push_back(std::make_unique<SlotArray>(kFirstCapacity));
    mArray.store(mArrays.back().get(), std::memory_order_release);
}

IndexSegmentDirectory::~IndexSegmentDirectory() = default;

void IndexSegmentDirectory::Copy(const Slot& from, Slot& to)
{
    // Relaxed order is enough for slots: the sequence count tells readers whether what they copied
    // belongs together.
    to.start.store(from.start.load(kRelaxed), kRelaxed);
    to.end.store(from.end.load(kRelaxed), kRelaxed);
    to.segment.store(from.segment.load(kRelaxed), kRelaxed);
    to.entries.store(from.entries.load(kRelaxed), kRelaxed);
    to.editUnitByteCount.store(from.editUnitByteCount.load(kRelaxed), kRelaxed);
    to.firstElementDelta.store(from.firstElementDelta.load(kRelaxed), kRelaxed);
    to.firstElementSlice.store(from.firstElementSlice.load(kRelaxed), kRelaxed);
    to.sliceCount.store(from.sliceCount.load(kRelaxed), kRelaxed);
    to.sliceOffsets.store(from.sliceOffsets.load(kRelaxed), kRelaxed);
    to.order.store(from.order.load(kRelaxed), kRelaxed);
}

void IndexSegmentDirectory::Fill(const IndexTableSegment* segment, const std::uint32_t* order, Slot& to)
{
    const SegmentView view = SegmentView::Of(*segment);
    to.start.store(view.start, kRelaxed);
    to.end.store(view.end, kRelaxed);
    to.segment.store(segment, kRelaxed);
    to.entries.store(view.entries, kRelaxed);
    to.editUnitByteCount.store(view.editUnitByteCount, kRelaxed);
    to.firstElementDelta.store(view.firstElementDelta, kRelaxed);
    to.firstElementSlice.store(view.firstElementSlice, kRelaxed);
    to.sliceCount.store(view.sliceCount, kRelaxed);
    to.sliceOffsets.store(view.sliceOffsets, kRelaxed);
    // The view made by Of has no packed copy, so its pointer is handed in separately.
    to.order.store(order, kRelaxed);
}

SegmentView IndexSegmentDirectory::At(std::size_t i) const
{
    // Neither i nor the sequence count is checked here: i must be below Size(), with no writer
    // running.
    const SlotArray* array = mArray.load(std::memory_order_acquire);
    return Read(array->slots[i]);
}

const std::uint32_t* IndexSegmentDirectory::MakeOrder(const IndexTableSegment* segment)
{
    if (segment->isCBE())
        return nullptr;
    const auto& entries = segment->data().entries;
    // Packed copies stay in mOrders until the directory goes, so a view taken before a Replace can
    // still use its old one.
    mOrders.push_back(std::make_unique<std::uint32_t[]>(entries.size() + 1));
    std::uint32_t* packed = mOrders.back().get();
    // The casts to uint8 stop sign extension from overwriting the higher bytes. Offsets -1 and -2
    // with flags 0x22 pack to 0x0022FEFF, which Order() takes apart again.
    for (std::size_t i = 0; i < entries.size(); ++i)
        packed[i] = std::uint32_t(std::uint8_t(entries[i].temporalOffset)) |
                    std::uint32_t(std::uint8_t(entries[i].keyFrameOffset)) << 8 | std::uint32_t(entries[i].flags) << 16;
    return packed;
}

std::size_t IndexSegmentDirectory::FirstSlotFrom(const SlotArray& array, std::size_t count, std::int64_t start)
{
    // For starts 0, 100, 200 and a wanted 150 this gives 2; when every start is lower it gives
    // count, the place to append.
    std::size_t at = 0, high = count;
    while (at < high) {
        const std::size_t middle = at + (high - at) / 2;
        if (array.slots[middle].start.load(kRelaxed) < start)
            at = middle + 1;
        else
            high = middle;
    }
    return at;
}

void IndexSegmentDirectory::StoreUniformSpan(std::int64_t span)
{
    mUniformSpan.store(span, kRelaxed);
    mPerUnit.store(span > 0 ? 1.0 / static_cast<double>(span) : 0.0, kRelaxed);
}

bool IndexSegmentDirectory::Replace(const IndexTableSegment* segment)
{
    const SlotArray* current = mArray.load(kRelaxed);
    const std::size_t count = mCount.load(kRelaxed);
    const std::int64_t start = segment->indexStartPosition();
    const std::size_t at = FirstSlotFrom(*current, count, start);
    if (at >= count || current->slots[at].start.load(kRelaxed) != start)
        return false;
    // Built before the sequence turns odd, since readers spin for as long as it is odd.
    const std::uint32_t* order = MakeOrder(segment);
    const std::uint64_t sequence = mSequence.load(kRelaxed);
    mSequence.store(sequence + 1, kRelaxed);
    // Keeps the slot stores below from becoming visible ahead of the odd count, which would let a
    // reader accept a half-written slot.
    std::atomic_thread_fence(std::memory_order_release);
    Fill(segment, order, current->slots[at]);
    // The start is unchanged but the end may differ, so the whole layout is checked again.
    StoreUniformSpan(UniformSpan(*current, count));
    mSequence.store(sequence + 2, std::memory_order_release);
    return true;
}

bool IndexSegmentDirectory::Insert(const IndexTableSegment* segment)
{
    const SlotArray* current = mArray.load(kRelaxed);
    const std::size_t count = mCount.load(kRelaxed);
    const std::int64_t start = segment->indexStartPosition();
    const std::size_t at = FirstSlotFrom(*current, count, start);
    if (at < count && current->slots[at].start.load(kRelaxed) == start)
        return false;

    const std::uint32_t* order = MakeOrder(segment);

    // Readers that overlap what follows see an odd or changed count and retry.
    const std::uint64_t sequence = mSequence.load(kRelaxed);
    mSequence.store(sequence + 1, kRelaxed);
    std::atomic_thread_fence(std::memory_order_release);

    const SlotArray* target = current;
    if (count == current->capacity) {
        // The old array stays in mArrays because a reader may still be walking it.
        mArrays.push_back(std::make_unique<SlotArray>(current->capacity * 2));
        SlotArray* grown = mArrays.back().get();
        for (std::size_t i = 0; i < count; ++i)
            Copy(current->slots[i], grown->slots[i]);
        target = grown;
        mArray.store(grown, kRelaxed);
    }
    Slot* slots = target->slots.get();
    // Runs from the back so that each slot is copied on before it is overwritten.
    for (std::size_t i = count; i > at; --i)
        Copy(slots[i - 1], slots[i]);
    Fill(segment, order, slots[at]);
    mCount.store(count + 1, kRelaxed);

    // Segments read in file order come one after the other: only the new
    // neighbours decide whether the layout is still uniform.
    std::int64_t span = mUniformSpan.load(kRelaxed);
    // Appending to two or more segments with span 0 takes neither branch: the irregularity lies in
    // slots that stay, so the span remains 0.
    if (at == count && count >= 2 && span > 0) {
        const std::int64_t beforeStart = slots[count - 1].start.load(kRelaxed);
        const std::int64_t beforeEnd = slots[count - 1].end.load(kRelaxed);
        // The former last slot was allowed any length but is now an inner one. With span 100 and a
        // last segment of 100 to 140, appending at 140 ends the uniform layout.
        if (beforeEnd - beforeStart != span || start != beforeStart + span)
            span = 0;
    } else if (at != count || count < 2) {
        span = UniformSpan(*target, count + 1);
    }
    StoreUniformSpan(span);

    // Release order makes all the stores above visible to a reader that sees this even count.
    mSequence.store(sequence + 2, std::memory_order_release);
    return true;
}

std::int64_t IndexSegmentDirectory::UniformSpan(const SlotArray& array, std::size_t count) const
{
    if (count < 2)
        return 0;
    const std::int64_t first = array.slots[0].start.load(kRelaxed);
    const std::int64_t span = array.slots[0].end.load(kRelaxed) - first;
    if (span <= 0)
        return 0;
    for (std::size_t i = 1; i < count; ++i) {
        const std::int64_t start = array.slots[i].start.load(kRelaxed);
        if (start != first + static_cast<std::int64_t>(i) * span)
            return 0;
        // The last slot's length is free, since FindIn checks coverage after its guess: 0-100,
        // 100-200, 200-230 still gives 100.
        if (i + 1 < count && array.slots[i].end.load(kRelaxed) - start != span)
            return 0;
    }
    return span;
}

}  // namespace Vexilo
