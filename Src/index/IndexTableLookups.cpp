#include <string>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/MXFIO/Partition.h"
#include "host/services/ExceptionTrace.h"
#include "index/CustomReader.h"
#include "index/IndexTable.h"
#include "index/IndexTableSupport.h"
#include "index/PartitionSegmentReader.h"

namespace Vexilo {

namespace Exceptions = MXF::SDK::Exceptions;
using brellcore::threads::RecursiveMutexLock;
using namespace IndexTableSupport;

namespace {

constexpr const char* kNoSegmentMessage = "what happened here..?";

std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace

const IndexTable::Segment* IndexTable::FindInDirectory(std::int64_t p) const
{
    SegmentView view;
    return mDirectory.Find(p, view) ? view.segment : nullptr;
}

bool IndexTable::FindViewOnDemand(std::int64_t p, SegmentView& view)
{
    try {
        return SearchPartitionsForSegment(p) && mDirectory.Find(p, view);
    } catch (const Exceptions::BaseException&) {
        // A partition that cannot be read holds no segment for the position.
        return false;
    }
}

std::int64_t IndexTable::SegmentEnd(const SegmentView& view) const
{
    const std::int64_t total = mTotalEntryCount.load(std::memory_order_relaxed);
    return view.end < total ? view.end : total;
}

const IndexTable::Segment* IndexTable::FindSegment(std::int64_t p)
{
    SegmentView view;
    return FindView(p, view) ? view.segment : nullptr;
}

const IndexTable::Segment* IndexTable::SearchPartitionsForSegment(std::int64_t p)
{
    VEXILO_INDEX_PROFILE("Vexilo::IndexTable::SearchPartitionsForSegment");
    RecursiveMutexLock lock(*mMutex, "IndexTable::SearchPartitionsForSegment");
    const Segment* found = nullptr;
    try {
        found = SearchPartitionsLocked(p);
    } catch (const Exceptions::BaseException& e) {
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "IndexTable::SearchPartitionsForSegment", e);
    }
    ReleaseFileHandle();
    return found;
}

IndexTable::PartitionSegments IndexTable::ReadPartitionSegments(std::uint64_t partitionOffset, std::int64_t p)
{
    PartitionSegments result;
    auto known = mPartitionSegments.find(partitionOffset);
    if (known != mPartitionSegments.end()) {
        // Read before: its segments are in the table already.
        result = known->second;
        result.holds = result.any && result.start <= p && p < result.end;
        return result;
    }
    Partition* partition = mReader->partitionAtOffset(partitionOffset);
    if (!partition)
        return result;
    PartitionSegmentReader segments(*mReader, *partition);
    auto klv = segments.Next();
    if (!klv)
        return result;
    result.carriesSegments = true;
    mSearchedPartitions.insert(partitionOffset);
    for (; klv; klv = segments.Next()) {
        try {
            auto segment = std::make_unique<Segment>(*klv);
            // Segments of other essence containers would answer for positions of
            // this one: they are left out.
            if (segment->bodySID() != mBodySID)
                continue;
            const std::int64_t start = segment->indexStartPosition();
            const std::int64_t end = SegmentCoverageEnd(*segment);
            result.start = result.any ? std::min(result.start, start) : start;
            result.end = result.any ? std::max(result.end, end) : end;
            result.any = true;
            result.lastStart = start;
            result.lastDuration = segment->indexDuration();
            if (mFixEntries)
                FixIndexEntries(*segment);
            const bool holds = start <= p && p < end;
            const MXF::SDK::Types::UUID id = segment->instanceUID();
            const std::uint32_t indexSID = segment->indexSID();
            if (AddSegment(std::move(segment), indexSID) || holds)
                mSegmentPartitions.emplace(id, partitionOffset);
            result.holds = result.holds || holds;
        } catch (const Exceptions::InvalidFormat&) {
            // A segment that cannot be read is left out; the others still index the file.
        } catch (const Exceptions::InvalidIndexSegment&) {
            // As above.
        }
    }
    if (segments.UsedRawReading())
        mHasIndexThatSDKCannotRead.store(true);
    mPartitionSegments[partitionOffset] = result;
    return result;
}

const IndexTable::Segment* IndexTable::SearchPartitionsLocked(std::int64_t p)
{
    const std::int64_t perSegment = mEditUnitsPerIndexSegment.load();
    if (perSegment <= 0 || p < 0 || !mReader || !mReader->rip())
        return nullptr;
    // Another thread may have read the segment while this one waited for the lock.
    if (const Segment* segment = FindInDirectory(p))
        return segment;
    const auto& entries = mReader->rip()->entries();
    if (entries.empty())
        return nullptr;
    const std::int64_t count = static_cast<std::int64_t>(entries.size());
    // The usual layout: the header and the first body carry no segment, and each
    // later partition carries the segment of the body before it.
    std::int64_t at = p / perSegment + 2;
    if (at >= count)
        at = count - 1;
    for (;;) {
        const PartitionSegments read = ReadPartitionSegments(entries[static_cast<std::size_t>(at)].offset, p);
        if (read.holds)
            return FindInDirectory(p);
        if (!read.carriesSegments || !read.any || read.lastDuration <= 0)
            break;
        std::int64_t jump = (p - read.lastStart) / read.lastDuration;
        if (p < read.lastStart)
            jump -= 1;
        const std::int64_t next = at + jump;
        if (jump == 0 || next < 0 || next >= count ||
            mSearchedPartitions.count(entries[static_cast<std::size_t>(next)].offset))
            break;
        at = next;
    }
    return BisectPartitionsForSegment(p);
}

const IndexTable::Segment* IndexTable::BisectPartitionsForSegment(std::int64_t p)
{
    // Layouts the guess above does not fit (index-only partitions between the
    // bodies, several segments to a partition, bodies without a segment): the
    // segments still come in start order through the file, so the partitions are
    // halved by the range of the segments they carry. A probe that meets a
    // partition without segments looks at the few after it.
    constexpr std::size_t kProbeSpan = 8;
    const auto& entries = mReader->rip()->entries();
    std::size_t low = 0, high = entries.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        std::size_t at = middle;
        PartitionSegments read;
        for (; at < high && at < middle + kProbeSpan; ++at) {
            read = ReadPartitionSegments(entries[at].offset, p);
            if (read.any)
                break;
        }
        if (read.holds)
            return FindInDirectory(p);
        if (!read.any || p < read.start) {
            high = middle;
        } else {
            low = at + 1;
        }
    }
    return FindInDirectory(p);
}

IndexEntryFields IndexTable::EntryOrThrow(std::int64_t p, SegmentView& hint)
{
    IndexEntryFields entry;
    if (EntryIfAny(p, hint, entry))
        return entry;
    // The library table exists once a segment was added.
    if (mDirectory.Size() == 0)
        throw Exceptions::InvalidIndexSegment(kNoSegmentMessage, __FILE__, __LINE__);
    ShowAssertion(AssertSite::kGetIndexEntryForPosition, "false",
                  "Unable to locate segment for frame index " + std::to_string(p) + ", file: " + Narrow(mMediaPath),
                  __FILE__, __LINE__, "Vexilo::IndexTable::GetIndexEntryForPosition");
    throw Exceptions::InvalidIndexSegment(kNoSegmentMessage, __FILE__, __LINE__);
}

IndexEntryFields IndexTable::GetIndexEntryFields(std::int64_t p)
{
    SegmentView hint;
    return EntryOrThrow(p, hint);
}

MXF::SDK::IndexTables::IndexEntry IndexTable::GetIndexEntryForPosition(std::int64_t p)
{
    SegmentView view;
    const IndexEntryFields fields = EntryOrThrow(p, view);
    if (view.entries)
        return view.segment->indexEntry(static_cast<std::size_t>(p - view.start));
    MXF::SDK::IndexTables::IndexEntry entry;
    entry.temporalOffset = fields.temporalOffset;
    entry.keyFrameOffset = fields.keyFrameOffset;
    entry.flags = fields.flags;
    entry.streamOffset = fields.streamOffset;
    return entry;
}

std::uint64_t IndexTable::GetEditUnitStreamOffset(const Segment& segment, std::int64_t p) const
{
    // Writers may leave the delta entry array empty: the edit unit's first element
    // then starts where the entry says.
    return SegmentView::Of(segment).FirstElementOffset(p);
}

bool IndexTable::GetEditUnitStreamOffset(std::int64_t p, std::uint64_t& offset)
{
    SegmentView view;
    if (!FindView(p, view))
        return false;
    offset = view.FirstElementOffset(p);
    return true;
}

}  // namespace Vexilo
