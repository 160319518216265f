#include "index/IndexSegmentDirectory.h"

#include <algorithm>
#include <limits>

namespace Vexilo {

using MXF::SDK::IndexTables::IndexTableSegment;

namespace {
constexpr std::int64_t kNoEnd = std::numeric_limits<std::int64_t>::max();

std::int64_t SaturatedEnd(std::int64_t start, std::int64_t count)
{
    if (count <= 0)
        return start;
    return start > kNoEnd - count ? kNoEnd : start + count;
}
}  // namespace

bool IsOpenEndedSegment(const IndexTableSegment& segment)
{
    return segment.isCBE() && segment.indexDuration() <= 0;
}

std::int64_t SegmentCoverageEnd(const IndexTableSegment& segment)
{
    const std::int64_t start = segment.indexStartPosition();
    if (segment.isCBE())
        return segment.indexDuration() > 0 ? SaturatedEnd(start, segment.indexDuration()) : kNoEnd;
    std::int64_t count = static_cast<std::int64_t>(segment.indexEntryCount());
    if (segment.indexDuration() > 0)
        count = std::min<std::int64_t>(count, segment.indexDuration());
    return SaturatedEnd(start, count);
}

IndexEntryFields SegmentEntry(const IndexTableSegment& segment, std::int64_t p)
{
    IndexEntryFields out;
    const std::uint64_t k = static_cast<std::uint64_t>(p - segment.indexStartPosition());
    if (segment.isCBE()) {
        out.flags = MXF::SDK::IndexTables::IndexFlags::kRandomAccess;
        out.streamOffset = k * segment.editUnitByteCount();
        return out;
    }
    const MXF::SDK::IndexTables::IndexEntryCore& e = segment.data().entries[static_cast<std::size_t>(k)];
    out.temporalOffset = e.temporalOffset;
    out.keyFrameOffset = e.keyFrameOffset;
    out.flags = e.flags;
    out.streamOffset = e.streamOffset;
    return out;
}

bool IndexSegmentDirectory::Insert(const IndexTableSegment* segment)
{
    const std::int64_t start = segment->indexStartPosition();
    auto at = std::lower_bound(mSlots.begin(), mSlots.end(), start,
                               [](const Slot& s, std::int64_t p) { return s.start < p; });
    if (at != mSlots.end() && at->start == start)
        return false;
    const bool append = at == mSlots.end();
    mSlots.insert(at, Slot{start, SegmentCoverageEnd(*segment), segment});
    if (append && mSlots.size() > 2) {
        // Segments read in file order come one after the other: only the new
        // neighbours decide whether the layout is still uniform.
        const Slot& before = mSlots[mSlots.size() - 2];
        if (mUniformSpan > 0 &&
            (before.end - before.start != mUniformSpan || start != before.start + mUniformSpan))
            mUniformSpan = 0;
        return true;
    }
    UpdateUniformSpan();
    return true;
}

void IndexSegmentDirectory::UpdateUniformSpan()
{
    mUniformSpan = 0;
    if (mSlots.size() < 2)
        return;
    const std::int64_t span = mSlots[0].end - mSlots[0].start;
    if (span <= 0)
        return;
    for (std::size_t i = 1; i < mSlots.size(); ++i) {
        if (mSlots[i].start != mSlots[0].start + static_cast<std::int64_t>(i) * span)
            return;
        if (i + 1 < mSlots.size() && mSlots[i].end - mSlots[i].start != span)
            return;
    }
    mUniformSpan = span;
}

const IndexTableSegment* IndexSegmentDirectory::Find(std::int64_t p) const
{
    if (mSlots.empty() || p < mSlots.front().start)
        return nullptr;
    if (mUniformSpan > 0) {
        const std::int64_t i = (p - mSlots.front().start) / mUniformSpan;
        if (i < static_cast<std::int64_t>(mSlots.size())) {
            const Slot& s = mSlots[static_cast<std::size_t>(i)];
            return p < s.end ? s.segment : nullptr;
        }
        const Slot& last = mSlots.back();
        return p < last.end ? last.segment : nullptr;
    }
    auto after = std::upper_bound(mSlots.begin(), mSlots.end(), p,
                                  [](std::int64_t q, const Slot& s) { return q < s.start; });
    const Slot& s = *std::prev(after);
    return p < s.end ? s.segment : nullptr;
}

const IndexSegmentDirectory::Slot* IndexSegmentDirectory::After(std::int64_t start) const
{
    auto after = std::upper_bound(mSlots.begin(), mSlots.end(), start,
                                  [](std::int64_t q, const Slot& s) { return q < s.start; });
    return after == mSlots.end() ? nullptr : &*after;
}

}  // namespace Vexilo
