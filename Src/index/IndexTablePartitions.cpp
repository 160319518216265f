#include <algorithm>
#include <set>

#include "MXF/SDK/GenericContainer/ElementKey.h"
#include "MXF/SDK/MXFIO/Partition.h"
#include "MXF/SDK/Packs/RandomIndexPack.h"
#include "file/mxf/EssenceElementKeys.h"
#include "index/CustomReader.h"
#include "index/IndexTable.h"
#include "index/IndexTableSupport.h"

namespace Vexilo {

using brellcore::threads::RecursiveMutexLock;
using MXF::SDK::Packs::RandomIndexPack;
using namespace IndexTableSupport;

namespace {

// A file has at most as many partitions as its RIP lists; a walk that takes more
// steps than that (or than this bound without a RIP) is going round in circles.
constexpr std::size_t kMaxWalkSteps = 100000;

}  // namespace

bool IndexTable::IsPartitionForStreamOffset(CustomReader& reader, Partition*& partition, std::uint64_t ripOffset,
                                            std::uint64_t streamOffset)
{
    const RandomIndexPack* rip = mReader ? mReader->rip() : nullptr;
    if (mSingleBodyPartition.load() && rip) {
        // The file's only partition of this container answers for every position.
        const auto only = rip->entriesForBodySID(mBodySID);
        partition = only.empty() ? nullptr : reader.partitionAtOffset(only.front().offset);
        return partition != nullptr;
    }
    partition = reader.partitionAtOffset(ripOffset);
    if (!partition)
        return false;
    const auto& pack = partition->pack();
    // Only a partition that carries this container's essence can hold the position;
    // header, index-only and footer partitions also have BodyOffset 0.
    if (pack.bodySID != mBodySID)
        return false;
    if (pack.bodyOffset == streamOffset)
        return true;
    if (pack.bodyOffset == 0 && !pack.isComplete())
        return true;
    if (rip && rip->partitionCount(mBodySID) == 1) {
        mSingleBodyPartition.store(true);
        return true;
    }
    return false;
}

bool IndexTable::HoldsStreamOffset(CustomReader& reader, Partition& partition, std::uint64_t streamOffset)
{
    if (partition.pack().bodySID != mBodySID || partition.pack().bodyOffset > streamOffset)
        return false;
    Partition* next = reader.nextPartition(&partition, mBodySID);
    return !next || next->pack().bodyOffset > streamOffset;
}

IndexTable::Partition* IndexTable::LocateByBodyOffset(CustomReader& reader, std::uint64_t streamOffset)
{
    // The essence of one container is split over its partitions in file order, and
    // each partition's BodyOffset is the stream offset of its first byte: the
    // position lies in the last partition that starts at or before it.
    const RandomIndexPack* rip = mReader ? mReader->rip() : reader.rip();
    Partition* found = nullptr;
    if (rip && !rip->empty()) {
        std::vector<RandomIndexPack::Entry> entries = rip->entriesForBodySID(mBodySID);
        std::size_t low = 0, high = entries.size();
        // The container's last partition answers for every position from its
        // BodyOffset on (the last essence of the file): one pack, not a search.
        if (high > 0) {
            Partition* last = reader.partitionAtOffset(entries.back().offset);
            if (last && last->pack().bodySID == mBodySID && last->pack().bodyOffset <= streamOffset)
                return last;
            if (last)
                high = entries.size() - 1;
        }
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            Partition* candidate = reader.partitionAtOffset(entries[middle].offset);
            if (!candidate)
                break;
            if (candidate->pack().bodySID == mBodySID && candidate->pack().bodyOffset <= streamOffset) {
                found = candidate;
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        if (low >= high)
            return found;
        found = nullptr;
    }
    // Without a usable RIP: partition by partition from the header.
    std::size_t steps = 0;
    for (Partition* p = reader.headerPartition(); p && steps < kMaxWalkSteps; p = reader.nextPartition(p), ++steps) {
        if (p->pack().bodySID != mBodySID)
            continue;
        if (p->pack().bodyOffset > streamOffset)
            break;
        found = p;
    }
    return found;
}

IndexTable::Partition* IndexTable::FindEssencePartition(CustomReader& reader, const Segment& segment, std::int64_t p,
                                                         std::uint64_t streamOffset)
{
    const std::uint64_t first = SegmentEntry(segment, segment.indexStartPosition()).streamOffset;
    const RandomIndexPack* rip = mReader ? mReader->rip() : nullptr;
    Partition* partition = nullptr;
    if (rip && !rip->empty()) {
        const auto& entries = rip->entries();
        const std::size_t count = entries.size();
        // The essence a segment indexes is expected in the partition before the one
        // that carries the segment.
        auto known = mSegmentPartitions.find(segment.instanceUID());
        if (known != mSegmentPartitions.end()) {
            auto at = std::find_if(entries.begin(), entries.end(),
                                   [&](const RandomIndexPack::Entry& e) { return e.offset == known->second; });
            const std::size_t index = at == entries.end() ? count : static_cast<std::size_t>(at - entries.begin());
            if (index > 0 && IsPartitionForStreamOffset(reader, partition, entries[index - 1].offset, first) &&
                HoldsStreamOffset(reader, *partition, streamOffset))
                return partition;
        }
        const std::int64_t perSegment = mEditUnitsPerIndexSegment.load();
        const std::int64_t k = perSegment > 0 ? p / perSegment : 0;
        const std::size_t guess = std::min<std::size_t>(1 + static_cast<std::size_t>(std::max<std::int64_t>(k, 0)),
                                                        count - 1);
        partition = nullptr;
        if (IsPartitionForStreamOffset(reader, partition, entries[guess].offset, first) &&
            HoldsStreamOffset(reader, *partition, streamOffset))
            return partition;
        if (partition) {
            // Walk by BodyOffset towards the partition that starts the segment; every
            // partition is visited once at most, so a layout the walk cannot settle
            // (index-only partitions between bodies) ends it instead of looping.
            std::set<const Partition*> visited{partition};
            const std::uint64_t b0 = partition->pack().bodyOffset;
            Partition* at = partition;
            while (at && visited.size() <= count) {
                const auto& pack = at->pack();
                const bool back = pack.bodyOffset == 0 ? pack.isFooter() : pack.bodyOffset > first;
                at = back ? reader.previousPartition(at) : reader.nextPartition(at);
                if (!at || !visited.insert(at).second)
                    break;
                if (at->pack().bodySID == mBodySID && at->pack().bodyOffset == first) {
                    if (HoldsStreamOffset(reader, *at, streamOffset))
                        return at;
                    break;
                }
                if (at->pack().bodyOffset == b0)
                    break;
            }
        }
    }
    return LocateByBodyOffset(reader, streamOffset);
}

IndexTable::Partition* IndexTable::LocatePartition(CustomReader& reader, std::int64_t p, const Segment* segment,
                                                   std::uint64_t& bodyPosition)
{
    VEXILO_INDEX_PROFILE("Vexilo::IndexTable::LocatePartition");
    RecursiveMutexLock lock(*mMutex, "IndexTable::LocatePartition");
    if (!segment)
        return nullptr;
    bodyPosition = GetEditUnitStreamOffset(*segment, p);
    const std::uint64_t streamOffset = SegmentEntry(*segment, p).streamOffset;
    Partition* partition = FindEssencePartition(reader, *segment, p, streamOffset);
    // The partition found must hold the edit unit's bytes: a body of this
    // container that starts at or before them and has not ended (at the next
    // partition pack) before them. Any other partition would give another
    // frame's bytes as this one's.
    if (partition) {
        const auto& pack = partition->pack();
        Partition* next = reader.nextPartition(partition);
        const bool holds = pack.bodySID == mBodySID && pack.bodyOffset <= streamOffset &&
                           (!next || partition->bodyAbsoluteOffset() + (streamOffset - pack.bodyOffset) <
                                         next->partitionAbsoluteOffset());
        if (!holds)
            partition = nullptr;
    }
    if (!partition) {
        // No partition holds the position: nothing is read rather than a wrong frame.
        ShowAssertion(AssertSite::kLocatePartition, "found", "", __FILE__, __LINE__,
                      "Vexilo::IndexTable::LocatePartition");
    }
    return partition;
}

IndexTable::Partition* IndexTable::FindPartitionAfterOffset(CustomReader& reader, std::uint64_t offset)
{
    const RandomIndexPack* rip = reader.rip();
    if (!rip)
        return nullptr;
    const RandomIndexPack::Entry* next = rip->next(offset);
    return next ? reader.partitionAtOffset(next->offset) : nullptr;
}

std::unique_ptr<IndexTable::Packet> IndexTable::FindElementPacket(
    CustomReader& reader, std::int64_t p, bool rewind,
    const std::function<bool(const MXF::SDK::Types::UniversalLabel&)>& wanted)
{
    const Segment* segment = FindSegment(p);
    if (!segment)
        return nullptr;
    std::uint64_t bodyPosition = 0;
    Partition* partition = LocatePartition(reader, p, segment, bodyPosition);
    if (!partition)
        return nullptr;
    // The element must belong to this edit unit: the search ends where the next
    // edit unit begins, so an edit unit without the element gives nothing instead
    // of the next edit unit's.
    std::uint64_t limit = UINT64_MAX;
    const std::uint64_t unitStart = SegmentEntry(*segment, p).streamOffset;
    SegmentView hint;
    IndexEntryFields next;
    if (EntryIfAny(p + 1, hint, next) && next.streamOffset > unitStart &&
        next.streamOffset >= partition->pack().bodyOffset)
        limit = partition->bodyAbsoluteOffset() + (next.streamOffset - partition->pack().bodyOffset);
    if (rewind)
        partition->rewind();
    if (!partition->gotoBodyRelativePosition(bodyPosition))
        return nullptr;
    for (;;) {
        auto klv = partition->nextBodyKLV();
        if (!klv || klv->keyAbsoluteOffset() >= limit)
            return nullptr;
        if (wanted(klv->key()))
            return klv;
    }
}

std::unique_ptr<IndexTable::Packet> IndexTable::GetVideoPacket(CustomReader& reader, std::int64_t p,
                                                               std::uint8_t& flags, std::uint32_t& keyFrameDistance)
{
    VEXILO_INDEX_PROFILE("Vexilo::IndexTable::GetVideoPacket");
    const Segment* segment = FindSegment(p);
    if (!segment)
        return nullptr;
    const IndexEntryFields entry = SegmentEntry(*segment, p);
    flags = entry.flags;
    keyFrameDistance = static_cast<std::uint32_t>(entry.keyFrameOffset < 0 ? -entry.keyFrameOffset : entry.keyFrameOffset);
    return FindElementPacket(reader, p, false,
                             [](const MXF::SDK::Types::UniversalLabel& key) { return IsPictureElementKey(key); });
}

std::unique_ptr<IndexTable::Packet> IndexTable::GetAudioPacket(CustomReader& reader, std::int64_t p,
                                                               std::uint32_t elementNumber)
{
    VEXILO_INDEX_PROFILE("Vexilo::IndexTable::GetAudioPacket");
    // Writers number the sound elements of a content package from 0 or from 1:
    // the element number is the place of the element's number among them.
    SoundElementTracker tracker;
    return FindElementPacket(reader, p, true, [&tracker, elementNumber](const MXF::SDK::Types::UniversalLabel& key) {
        const int track = tracker.Observe(key);
        return track >= 0 && static_cast<std::uint32_t>(track) == elementNumber;
    });
}

}  // namespace Vexilo
