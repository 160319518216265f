#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MXF/SDK/IndexTables/IndexTable.h"
#include "MXF/SDK/IndexTables/IndexTableSegment.h"
#include "MXF/SDK/KLV/Packet.h"
#include "MXF/SDK/Templates/SharedPtr.h"
#include "MXF/SDK/Types/UUID.h"
#include "brellcore/threads/RecursiveMutex.h"
#include "index/IndexSegmentDirectory.h"

class PartitionScanner;

namespace MXF {
namespace SDK {
namespace MXFIO {
class Partition;
}
}  // namespace SDK
}  // namespace MXF

namespace MXFUtils {
class CustomFileDataSource;
}

namespace Vexilo {

class CustomReader;

// Where one edit unit's bytes lie in the file.
struct EditUnitExtent {
    // Offset in the body SID's essence stream, as the index gives it.
    std::uint64_t streamOffset = 0;
    // File offset of the edit unit's first byte: the key of its first element when
    // each edit unit is a KLV of its own, a byte inside the one essence KLV when the
    // whole clip is wrapped in one.
    std::uint64_t fileOffset = 0;
    // Bytes up to the next edit unit, or to the end of the essence for the last.
    std::uint64_t size = 0;
    // All of the edit unit's bytes are in the file now.
    bool complete = false;
    bool clipWrapped = false;
};

// The MXF index of one media file: every index table segment of one essence
// container, gathered from the file's partitions (or from the sidecar cache),
// with the durations and the lookups built on them.
//
// Positions: a table position counts edit units from the file's first (0); a clip
// position adds the file's start within its clip. One table serves every opener
// of a path, and a file may be opened alone and as part of a spanned clip at
// once, so each operation that takes or gives clip positions comes in two forms:
// with the caller's own start within its clip, and without, using the start the
// table was made with.
//
// The table reads the file through a data source and reader of its own, so that
// index work never moves the media file descriptor's reads. It gives the file
// handle back after each refresh and reopens it when it reads again.
class IndexTable {
public:
    using Segment = MXF::SDK::IndexTables::IndexTableSegment;
    using Partition = MXF::SDK::MXFIO::Partition;
    using Packet = MXF::SDK::KLV::Packet;

    IndexTable(std::u16string mediaPath, std::shared_ptr<PartitionScanner> scanner, std::uint32_t bodySID,
               std::int64_t offsetInShot, bool fixEntries, bool speculative);
    virtual ~IndexTable();
    IndexTable(const IndexTable&) = delete;
    IndexTable& operator=(const IndexTable&) = delete;

    // Building and state.
    void Refresh();
    void BuildIndexTable(CustomReader& reader);
    void CloseFile();
    void ReopenFile();
    void DumpFullTable(CustomReader& reader);
    bool LoadIndexCache(const std::string& identifierA, const std::string& identifierB);
    void SaveIndexCache(const std::string& identifierA, const std::string& identifierB);

    bool IsScanStopped() const { return mScanStopped.load(); }
    bool HasIndexThatSDKCannotRead() const { return mHasIndexThatSDKCannotRead.load(); }
    bool IsSpeculative() const { return mSpeculative; }
    std::uint32_t GetBodySID() const { return mBodySID; }
    std::int64_t GetOffsetInShot() const { return mOffsetInShot; }
    const std::u16string& GetMediaPath() const { return mMediaPath; }
    std::int64_t GetEditUnitsPerIndexSegment() const { return mEditUnitsPerIndexSegment.load(); }
    // Positions at or beyond it have no segment.
    std::int64_t GetTotalEntryCount() const { return mTotalEntryCount.load(); }
    std::size_t GetSegmentCount() const;

    // Durations (edit units).
    std::uint64_t GetDuration();
    std::uint64_t GetDurationFromIndexTable();
    std::uint64_t GetTotalEditUnitCount();
    std::uint64_t GetTotalElementBytes(bool& variableSize, std::uint64_t& largestElement);
    bool HasLeadingPredictedFrames();

    // Segments and entries (table positions).
    const Segment* FindSegment(std::int64_t p);
    const Segment* SearchPartitionsForSegment(std::int64_t p);
    // Throws MXF::SDK::Exceptions::InvalidIndexSegment when no segment covers p.
    MXF::SDK::IndexTables::IndexEntry GetIndexEntryForPosition(std::int64_t p);
    // The fixed fields of the same entry, without copying slice offsets; throws
    // in the same way.
    IndexEntryFields GetIndexEntryFields(std::int64_t p);
    std::uint64_t GetEditUnitStreamOffset(const Segment& segment, std::int64_t p) const;
    // The same by position alone; false when no segment covers p.
    bool GetEditUnitStreamOffset(std::int64_t p, std::uint64_t& offset);

    // Partitions and packets.
    Partition* LocatePartition(CustomReader& reader, std::int64_t p, const Segment* segment,
                               std::uint64_t& bodyPosition);
    bool IsPartitionForStreamOffset(CustomReader& reader, Partition*& partition, std::uint64_t ripOffset,
                                    std::uint64_t streamOffset);
    std::unique_ptr<Packet> GetVideoPacket(CustomReader& reader, std::int64_t p, std::uint8_t& flags,
                                           std::uint32_t& keyFrameDistance);
    std::unique_ptr<Packet> GetAudioPacket(CustomReader& reader, std::int64_t p, std::uint32_t elementNumber);
    Partition* FindPartitionAfterOffset(CustomReader& reader, std::uint64_t offset);
    // Where edit unit p lies in the file, read through the table's own reader.
    bool GetEditUnitExtent(std::int64_t p, EditUnitExtent& extent);
    // Entries made from the essence for complete MPEG-2 pictures past the last
    // position any segment covers (a file cut short, still being written, or
    // never indexed to its end), so that every complete frame can be read and
    // decoded; answers the edit units added. Refresh calls it.
    std::int64_t IndexEssenceBeyondSegments();

    // Display and stored order, GOPs.
    std::int64_t DisplayToStoredPosition(std::int64_t clipPosition);
    std::int64_t DisplayToStoredPosition(std::int64_t clipPosition, std::int64_t offsetInShot);
    std::int64_t StoredToDisplayPosition(std::int64_t stored);
    std::int64_t StoredToDisplayPosition(std::int64_t stored, std::int64_t offsetInShot);
    bool GetNextIFrame(std::int64_t clipPosition, std::int64_t& result);
    bool GetNextIFrame(std::int64_t clipPosition, std::int64_t& result, std::int64_t offsetInShot);
    std::int64_t FindGOPStart(std::int64_t clipPosition, bool retried, bool legacyMatrox);
    std::int64_t FindGOPStart(std::int64_t clipPosition, bool retried, bool legacyMatrox, std::int64_t offsetInShot);
    std::int64_t GetEarliestStoredPosition(std::int64_t stored);
    std::int64_t GetEarliestStoredPosition(std::int64_t stored, std::int64_t offsetInShot);

private:
    using LibraryTable = MXF::SDK::IndexTables::IndexTable;

    // Building.
    void GatherSegments(CustomReader& reader, bool& complete);
    // Adds a segment to the library table and the directory; answers the segment
    // as held (null when one of that start was held already and this one dropped).
    const Segment* AddSegment(std::unique_ptr<Segment> segment, std::uint32_t indexSID);
    static void FixIndexEntries(Segment& segment);
    bool GetCacheIdentifiers(std::string& identifierA, std::string& identifierB);
    void ReleaseFileHandle();

    // Durations.
    std::int64_t DurationOfLastSegment(CustomReader* reader, const Segment& segment);
    std::uint64_t SpeculativeDuration();
    static std::int64_t TrailingCorrection(const Segment& segment, std::int64_t duration);
    // The end of a constant-size segment as far as the file holds whole edit units.
    std::int64_t ConstantSizeEnd(CustomReader& reader, const Segment& segment);
    // END lowered to the first edit unit whose bytes are not all in the file.
    std::int64_t CompleteEditUnitEnd(CustomReader& reader, const Segment& segment, std::int64_t end);
    bool LastEditUnitComplete(CustomReader& reader, std::uint64_t from, std::uint64_t end, const Segment& segment);

    // Lookups.
    const Segment* FindInDirectory(std::int64_t p) const;
    // The segment of p from the directory, else read on demand.
    bool FindView(std::int64_t p, SegmentView& view);
    bool FindViewOnDemand(std::int64_t p, SegmentView& view);
    // What one partition's segments of this container cover.
    struct PartitionSegments {
        bool carriesSegments = false;
        bool any = false;
        bool holds = false;
        std::int64_t start = 0;
        std::int64_t end = 0;
        std::int64_t lastStart = 0;
        std::int64_t lastDuration = 0;
    };
    // Reads the segments of the partition at that RIP offset into the table (once).
    PartitionSegments ReadPartitionSegments(std::uint64_t partitionOffset, std::int64_t p);
    const Segment* SearchPartitionsLocked(std::int64_t p);
    const Segment* BisectPartitionsForSegment(std::int64_t p);
    // The entry of p, through HINT when it covers p (a lookup that moves little
    // stays in one segment).
    IndexEntryFields EntryOrThrow(std::int64_t p, SegmentView& hint);
    bool EntryIfAny(std::int64_t p, SegmentView& hint, IndexEntryFields& entry);
    // The same without the stream offset, for the order and GOP lookups.
    IndexEntryFields OrderOrThrow(std::int64_t p, SegmentView& hint);
    bool OrderIfAny(std::int64_t p, SegmentView& hint, IndexEntryFields& entry);
    std::int64_t SegmentEnd(const SegmentView& view) const;
    std::int64_t StoredToDisplayNear(std::int64_t stored, std::int64_t offsetInShot, SegmentView& hint);
    std::int64_t KeyFrameFor(std::int64_t stored, std::int8_t keyFrameOffset, SegmentView& hint);
    Partition* LocateByBodyOffset(CustomReader& reader, std::uint64_t streamOffset);
    // The partition whose body holds the stream offset of edit unit p: the guesses
    // of the usual layouts first, each checked, then a search by BodyOffset. Null
    // when no partition holds it.
    Partition* FindEssencePartition(CustomReader& reader, const Segment& segment, std::int64_t p,
                                    std::uint64_t streamOffset);
    bool HoldsStreamOffset(CustomReader& reader, Partition& partition, std::uint64_t streamOffset);
    bool ExtentIn(CustomReader& reader, const Segment& segment, std::int64_t p, EditUnitExtent& extent);
    std::int64_t IndexEssenceLocked(CustomReader& reader);
    bool MayHoldUnindexedEssence(CustomReader& reader, const Segment* last);
    std::unique_ptr<Packet> FindElementPacket(CustomReader& reader, std::int64_t p, bool rewind,
                                              const std::function<bool(const MXF::SDK::Types::UniversalLabel&)>& wanted);

    // Members in the order of the table's data model.
    std::shared_ptr<LibraryTable> mTable;
    std::set<std::uint64_t> mSearchedPartitions;
    // What each partition read on demand gave, so that no partition is read twice.
    std::map<std::uint64_t, PartitionSegments> mPartitionSegments;
    std::atomic<std::int64_t> mEditUnitsPerIndexSegment{0};
    std::map<MXF::SDK::Types::UUID, std::uint64_t> mSegmentPartitions;
    bool mCacheSaved = false;
    // The segments held are all the file's: gathered from every partition, or
    // read from a cache written of such a table. Only such a table is cached.
    std::atomic<bool> mIndexComplete{false};
    // What a table read from the cache file held: the first refresh writes the
    // file again only when the index it checked against the media file differs.
    struct CachedIndex {
        bool loaded = false;
        std::int64_t duration = 0;
        std::int64_t totalEntryCount = 0;
        std::size_t segments = 0;
    } mCachedIndex;
    std::atomic<std::int64_t> mDuration{0};
    const std::uint32_t mBodySID;
    std::atomic<std::int64_t> mTotalEntryCount{0};
    const std::u16string mMediaPath;
    std::shared_ptr<PartitionScanner> mScanner;
    const std::int64_t mOffsetInShot;
    std::atomic<bool> mHasIndexThatSDKCannotRead{false};
    const bool mSpeculative;
    std::atomic<bool> mScanStopped{false};
    // Positions up to here have entries made from the essence.
    std::atomic<std::int64_t> mEssenceIndexedEnd{0};
    std::vector<std::unique_ptr<Segment>> mEssenceSegments;
    std::atomic<bool> mSingleBodyPartition{false};
    const bool mFixEntries;
    brellcore::threads::RecursiveMutex* mMutex;
    std::shared_ptr<CustomReader> mReader;
    std::shared_ptr<MXFUtils::CustomFileDataSource> mDataSource;

    // The lookups read the segments while an on-demand search may add more from
    // another thread. The library table and the directory change only under the
    // pool mutex; the lookups read the directory without a lock (see there).
    // Segments never change once added and live as long as the table, so a
    // segment found stays usable.
    IndexSegmentDirectory mDirectory;
};

inline bool IndexTable::FindView(std::int64_t p, SegmentView& view)
{
    if (p < 0 || p >= mTotalEntryCount.load(std::memory_order_relaxed))
        return false;
    return mDirectory.Find(p, view) || FindViewOnDemand(p, view);
}

inline bool IndexTable::EntryIfAny(std::int64_t p, SegmentView& hint, IndexEntryFields& entry)
{
    if (!hint.Covers(p) || p >= mTotalEntryCount.load(std::memory_order_relaxed)) {
        if (!FindView(p, hint))
            return false;
    }
    entry = hint.Entry(p);
    return true;
}

inline bool IndexTable::OrderIfAny(std::int64_t p, SegmentView& hint, IndexEntryFields& entry)
{
    if (!hint.Covers(p) || p >= mTotalEntryCount.load(std::memory_order_relaxed)) {
        if (!FindView(p, hint))
            return false;
    }
    entry = hint.Order(p);
    return true;
}

inline IndexEntryFields IndexTable::OrderOrThrow(std::int64_t p, SegmentView& hint)
{
    IndexEntryFields entry;
    if (OrderIfAny(p, hint, entry))
        return entry;
    return EntryOrThrow(p, hint);
}

}  // namespace Vexilo
