/*
 * Works out how many edit units the index covers, and the element sizes and leading frame types
 * that follow from its entries. GetDuration answers from mDuration when that is not 0; otherwise
 * an ordinary table uses its last segment and a speculative one searches the partitions from the
 * end. Both ways meet in DurationOfLastSegment, which stores mTotalEntryCount and mDuration for
 * later calls and for the indexing of essence beyond the segments. A duration of 0 means not
 * known, so it is worked out again at the next call.
 */
#include <algorithm>
#include <set>
#include <string>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/MXFIO/Partition.h"
#include "host/services/ExceptionTrace.h"
#include "host/services/TraceLine.h"
#include "index/CustomReader.h"
#include "index/IndexTable.h"
#include "index/PartitionScanner.h"
#include "index/PartitionSegmentReader.h"

namespace Vexilo {

namespace Exceptions = MXF::SDK::Exceptions;
using brellcore::threads::RecursiveMutexLock;

namespace {

// The trailing correction looks at this many entries before the segment's end.
constexpr std::int64_t kTrailingEntries = 6;

TraceSite sDurationTrace(kTraceVexilo, 5);

// The duration traced is the stored one; if the failure came before DurationOfLastSegment stored
// its result, it is still the earlier value.
void TraceDurationException(const char* operation, const Exceptions::BaseException& e, std::int64_t duration)
{
    TraceCaughtException(sDurationTrace, operation, e, "\ncurrent duration: " + std::to_string(duration));
}

}  // namespace

// The duration is the segment's length, not an absolute end, because entries are counted from the
// segment's start. With 12 entries and a duration of 12, an offset of 1 on entry 11 gives 12 >=
// 12, so the correction is 1. FixIndexEntries can set just such an offset on the last entry.
std::int64_t IndexTable::TrailingCorrection(const Segment& segment, std::int64_t duration)
{
    // Edit units near the end whose stored frame lies beyond the segment are not
    // shown from this file.
    std::int64_t correction = 0;
    const std::int64_t entries = static_cast<std::int64_t>(segment.indexEntryCount());
    // The lower bound of 0 serves segments shorter than six edit units; the test against the entry
    // count serves a duration longer than the entry array. Without entries the correction is 0.
    for (std::int64_t i = duration - 1; i >= duration - kTrailingEntries && i >= 0; --i) {
        if (i < entries && i + segment.data().entries[static_cast<std::size_t>(i)].temporalOffset >= duration)
            ++correction;
    }
    return correction;
}

// Returns an absolute end, so the edit units before the segment are counted through its start
// position. For a start of 250, an end of 500 and one trailing frame not shown, the total entry
// count becomes 500 and the duration 499.
std::int64_t IndexTable::DurationOfLastSegment(CustomReader* reader, const Segment& segment)
{
    const std::int64_t start = segment.indexStartPosition();
    std::int64_t end;
    if (segment.isCBE()) {
        // Writers leave IndexDuration 0 in constant-size segments: the edit units are
        // counted from the essence itself.
        end = reader ? ConstantSizeEnd(*reader, segment)
                     : start + std::max<std::int64_t>(segment.indexDuration(), 0);
    } else {
        // The declared duration holds only if it is positive and the entries reach that far. With
        // start 100 and duration 50, coverage up to 140 gives 140, while coverage up to 160 leaves
        // 150.
        end = start + segment.indexDuration();
        const std::int64_t covered = SegmentCoverageEnd(segment);
        if (segment.indexDuration() <= 0 || covered < end)
            end = covered;
        if (reader)
            end = CompleteEditUnitEnd(*reader, segment, end);
    }
    // The count is stored without the trailing correction, because IndexEssenceLocked goes on from
    // it: those frames have entries already, even if they are not shown.
    mTotalEntryCount.store(end);
    const std::int64_t duration = end - TrailingCorrection(segment, end - start);
    mDuration.store(duration);
    return duration;
}

// The stored value is read without the lock. A negative one counts as known and is returned as 0.
std::uint64_t IndexTable::GetDuration()
{
    const std::int64_t known = mDuration.load();
    if (known != 0)
        return static_cast<std::uint64_t>(std::max<std::int64_t>(known, 0));
    if (!mSpeculative)
        return GetDurationFromIndexTable();
    return SpeculativeDuration();
}

std::uint64_t IndexTable::GetDurationFromIndexTable()
{
    const std::int64_t known = mDuration.load();
    if (known != 0)
        return static_cast<std::uint64_t>(std::max<std::int64_t>(known, 0));
    RecursiveMutexLock lock(*mMutex, "IndexTable::GetDurationFromIndexTable");
    // Segments made from the essence are not in the library table, so this is the last of the
    // file's own. IndexEssenceLocked afterwards raises the duration to the end it had indexed.
    const Segment* last = mTable ? mTable->last() : nullptr;
    if (!last)
        return 0;
    try {
        return static_cast<std::uint64_t>(std::max<std::int64_t>(DurationOfLastSegment(mReader.get(), *last), 0));
    } catch (const Exceptions::BaseException& e) {
        TraceDurationException("IndexTable::GetDurationFromIndexTable", e, mDuration.load());
        return static_cast<std::uint64_t>(std::max<std::int64_t>(mDuration.load(), 0));
    }
}

// Needs the reader, since a speculative table stops gathering at its first segments and cannot
// tell the end from them.
std::uint64_t IndexTable::SpeculativeDuration()
{
    RecursiveMutexLock lock(*mMutex, "IndexTable::GetDuration");
    if (!mReader)
        return 0;
    CustomReader& reader = *mReader;
    try {
        Partition* from = nullptr;
        PartitionRecord last;
        // The scanner's record of the last partition is preferred; the reader's own last partition
        // serves when there is none or the reader has no partition at that offset.
        if (mScanner && mScanner->GetLastPartition(last))
            from = reader.partitionAtOffset(last.mThisPartition);
        if (!from)
            from = reader.lastPartition();
        // From the last partition backwards to the first that carries a segment of
        // this container. The header comes last: in a file still being written its
        // segment is older than any in a body partition.
        std::set<const Partition*> visited;
        // The set of visited partitions ends the walk if the backward links lead to a partition
        // already seen.
        for (Partition* partition = from; partition && visited.insert(partition).second;
             partition = reader.previousPartition(partition)) {
            PartitionSegmentReader segments(reader, *partition);
            bool found = false;
            for (auto klv = segments.Next(); klv; klv = segments.Next()) {
                try {
                    const Segment segment(*klv);
                    if (segment.bodySID() != mBodySID)
                        continue;
                    // Called for what it stores. The loop goes on through the partition, so the
                    // last readable segment of this body SID decides the duration.
                    DurationOfLastSegment(&reader, segment);
                    found = true;
                } catch (const Exceptions::NotEnoughData&) {
                    VEXILO_TRACE(kTraceVexilo, 5) << "IndexTable::GetDuration(): not enough klv data exception thrown!"
                                                  << TraceEnd;
                } catch (const Exceptions::InvalidFormat&) {
                    // A segment that cannot be read gives no duration; the next may.
                } catch (const Exceptions::InvalidIndexSegment&) {
                    // As above.
                }
            }
            if (found)
                return static_cast<std::uint64_t>(std::max<std::int64_t>(mDuration.load(), 0));
        }
        return 0;
    } catch (const Exceptions::BaseException& e) {
        TraceDurationException("IndexTable::GetDuration", e, mDuration.load());
        return static_cast<std::uint64_t>(std::max<std::int64_t>(mDuration.load(), 0));
    }
}

// Adds up the declared durations of the directory's segments, including those made from the
// essence. It can differ from GetDuration: a constant-size segment that declares 0 adds nothing
// here.
std::uint64_t IndexTable::GetTotalEditUnitCount()
{
    std::uint64_t total = 0;
    try {
        RecursiveMutexLock lock(*mMutex, "IndexTable::GetTotalEditUnitCount");
        for (std::size_t i = 0; i < mDirectory.Size(); ++i)
            total += static_cast<std::uint64_t>(std::max<std::int64_t>(mDirectory.At(i).segment->indexDuration(), 0));
    } catch (const Exceptions::BaseException& e) {
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "IndexTable::GetTotalEditUnitCount", e);
    }
    return total;
}

// Sums element sizes over the entries of all segments; the flag and the constant sizes come from
// the first segment alone. An empty directory gives 0 and leaves the size marked variable.
std::uint64_t IndexTable::GetTotalElementBytes(bool& variableSize, std::uint64_t& largestElement)
{
    RecursiveMutexLock lock(*mMutex, "IndexTable::GetTotalElementBytes");
    variableSize = true;
    largestElement = 0;
    if (mDirectory.Size() == 0)
        return 0;
    const Segment& first = *mDirectory.At(0).segment;
    const std::int64_t adjust =
        first.deltaEntryCount() >= 3 && first.deltaEntry(1).elementDelta == 512 ? 512 : 0;
    std::int64_t constantLargest = 0;
    if (first.editUnitByteCount() != 0 && first.deltaEntryCount() > 0) {
        variableSize = false;
        // An element reaches from its delta to the next, and the last one to the end of the edit
        // unit. Deltas 0, 512 and 200512 with 210000 bytes per edit unit give 512, 200000 and
        // 9488, so the largest is 200000.
        for (std::size_t d = 1; d < first.deltaEntryCount(); ++d)
            constantLargest = std::max<std::int64_t>(
                constantLargest, std::int64_t(first.deltaEntry(d).elementDelta) - first.deltaEntry(d - 1).elementDelta);
        constantLargest = std::max<std::int64_t>(
            constantLargest,
            std::int64_t(first.editUnitByteCount()) - first.deltaEntry(first.deltaEntryCount() - 1).elementDelta);
    }
    std::int64_t total = 0;
    std::int64_t largest = 0;
    for (std::size_t s = 0; s < mDirectory.Size(); ++s) {
        const Segment& segment = *mDirectory.At(s).segment;
        const auto& entries = segment.data().entries;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            std::int64_t size = 0;
            // With slices, the size is the first slice offset; without them, the distance to the
            // next entry. Stream offsets 0, 1000 and 2500 with no adjustment give 960, 1460 and
            // -40, a total of 2380.
            if (segment.sliceCount() != 0)
                size = segment.sliceOffset(i, 0);
            else if (i + 1 < entries.size())
                size = static_cast<std::int64_t>(entries[i + 1].streamOffset - entries[i].streamOffset);
            const std::int64_t element = size - 40 - adjust;
            total += element;
            largest = std::max(largest, element);
        }
    }
    // The size from the deltas is used only when the entries yield none, as in a constant-size
    // segment without entries.
    largestElement = static_cast<std::uint64_t>(largest != 0 ? largest : constantLargest);
    // The last entry of each segment counts negative; a small index must not wrap
    // round to an enormous total.
    return static_cast<std::uint64_t>(std::max<std::int64_t>(total, 0));
}

// Tells whether the first two frames in display order both have flag 0x20, which P and B pictures
// carry. A missing entry gives false.
bool IndexTable::HasLeadingPredictedFrames()
{
    if (GetDuration() < 2)
        return false;
    SegmentView hint;
    for (std::int64_t p = 0; p < 2; ++p) {
        IndexEntryFields shown, stored;
        // The entry at a display position holds that position's temporal offset, but the flags of
        // the picture stored there, so the flags need a second lookup. If entry 0 has offset 1,
        // the flags of entry 1 are tested.
        if (!EntryIfAny(p, hint, shown) || !EntryIfAny(p + shown.temporalOffset, hint, stored))
            return false;
        if ((stored.flags & 0x20) == 0)
            return false;
    }
    return true;
}

}  // namespace Vexilo
