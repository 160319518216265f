// Index entries made from the essence itself, for the complete MPEG-2 or H.264
// pictures of a file that no index segment covers yet: a file cut short or still
// being written, whose index is written at the end or after each partition, or a
// file whose last partitions were never indexed. Each content package becomes an
// entry: its stream offset from the KLVs, key frames from picture_coding_type
// (the first slice's type for H.264), temporal offsets from temporal_reference
// (none for H.264, whose display order the decoder gives, as MXF writers index
// it), flags as MXF writers set them.
#include <algorithm>
#include <limits>
#include <vector>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/MXFIO/Partition.h"
#include "file/mxf/EssenceElementKeys.h"
#include "host/services/ExceptionTrace.h"
#include "host/services/TraceLine.h"
#include "index/CustomReader.h"
#include "index/IndexTable.h"
#include "index/AVCPictureHeaders.h"
#include "index/IndexTableSupport.h"
#include "index/MPEG2PictureHeaders.h"

namespace Vexilo {

namespace Exceptions = MXF::SDK::Exceptions;
using brellcore::threads::RecursiveMutexLock;
using MXF::SDK::IndexTables::IndexEntryCore;
using MXF::SDK::IndexTables::IndexSegmentData;
namespace IndexTags = MXF::SDK::IndexTables::IndexTags;
using namespace IndexTableSupport;

namespace {

// Key frames lie at most this far back from the pictures that depend on them
// (key-frame offsets are 8-bit values).
constexpr std::int64_t kMaxKeyFrameDistance = 127;
// A GOP longer than this is not MPEG-2 as writers make it: the walk stops.
constexpr std::uint16_t kMaxTemporalReference = 1023;

// A system item (SMPTE 385M) or a generic-container element: what content
// packages are made of.
bool IsContentPackageKey(const MXF::SDK::Types::UniversalLabel& key)
{
    static const MXF::SDK::Types::UniversalLabel kSystemItemPrefix{0x06, 0x0e, 0x2b, 0x34, 0x02, 0x00, 0x01, 0x01,
                                                                   0x0d, 0x01, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00};
    if (IsEssenceElementKey(key))
        return true;
    // Byte 5 (the set or pack kind) varies among system items: it is not compared.
    for (std::size_t i = 0; i < 12; ++i) {
        if (i == 5 || i == 7)
            continue;
        if (key[i] != kSystemItemPrefix[i])
            return false;
    }
    return key[12] == 0x04 || key[12] == 0x14;
}

// The codings whose pictures the walk can place.
enum class PictureCoding { kUnknown, kMPEG2, kAVC };

// One content package found in the essence: what its picture's headers say.
struct StoredPicture {
    std::uint64_t streamOffset = 0;
    std::uint8_t flags = 0;
    bool intra = false;
    // Where a new GOP begins, for placing temporal references.
    bool opensGOP = false;
    // The display position within its GOP; stored order where the coding has none.
    std::int32_t temporalReference = -1;
};

// Reads the first bytes of a picture element's value; its read position is put
// back to the start. Empty when the bytes cannot be read.
std::vector<std::uint8_t> ReadPictureStart(MXF::SDK::KLV::Packet& packet)
{
    MXF::SDK::KLV::Value& value = packet.value();
    std::vector<std::uint8_t> bytes;
    try {
        const std::uint64_t count = std::min<std::uint64_t>(value.availableLength(), kMPEG2PictureHeaderScan);
        bytes.resize(static_cast<std::size_t>(count));
        value.setPosition(0);
        bytes.resize(static_cast<std::size_t>(value.read(bytes.data(), count)));
        value.setPosition(0);
    } catch (const Exceptions::BaseException&) {
        // Bytes that cannot be read hold no picture header.
        bytes.clear();
        value.setPosition(0);
    }
    return bytes;
}

// Parses a picture of the walk's coding, which the first picture decides; false
// for a picture of neither coding, or of another coding than the first.
bool ParseStoredPicture(const std::vector<std::uint8_t>& bytes, PictureCoding& coding, StoredPicture& stored)
{
    if (coding != PictureCoding::kAVC) {
        MPEG2PictureHeaders h;
        if (ParseMPEG2PictureHeaders(bytes.data(), bytes.size(), h)) {
            if (h.temporalReference > kMaxTemporalReference)
                return false;
            coding = PictureCoding::kMPEG2;
            stored.flags = IndexFlagsOfPicture(h);
            stored.intra = h.codingType == MPEG2PictureHeaders::kIntra;
            stored.opensGOP = h.gopHeader;
            stored.temporalReference = h.temporalReference;
            return true;
        }
        if (coding == PictureCoding::kMPEG2)
            return false;
    }
    AVCPictureHeaders h;
    if (!ParseAVCPictureHeaders(bytes.data(), bytes.size(), h))
        return false;
    coding = PictureCoding::kAVC;
    stored.flags = IndexFlagsOfPicture(h);
    stored.intra = h.sliceKind == AVCPictureHeaders::kIntra;
    stored.opensGOP = h.idr;
    return true;
}

// Walks the content packages of one body SID, partition after partition.
class ContentPackageWalk {
public:
    ContentPackageWalk(CustomReader& reader, std::uint32_t bodySID) : mReader(reader), mBodySID(bodySID) {}

    // Starts at the content package whose first KLV lies at that partition's
    // body position (a stream offset), or at the first content package of the
    // partition when there is none.
    bool Start(MXF::SDK::MXFIO::Partition* partition, const std::uint64_t* streamOffset)
    {
        mPartition = partition;
        if (!mPartition)
            return false;
        mPartition->rewind();
        if (streamOffset && !mPartition->gotoBodyRelativePosition(*streamOffset))
            return false;
        mNext = NextKLV();
        while (mNext && !IsContentPackageKey(mNext->key())) {
            // Only the first partition of the walk may open with something else.
            if (streamOffset)
                return false;
            mNext = NextKLV();
        }
        if (!mNext)
            return false;
        mFirstKey = mNext->key();
        return true;
    }

    // The next whole content package: its stream offset and the picture element
    // it holds. False at the end of the essence there is, or for a package the
    // file does not hold in full: one with a KLV cut short, or a last package
    // with fewer elements than those before it (the writer is still at it).
    bool Next(std::uint64_t& streamOffset, std::unique_ptr<MXF::SDK::KLV::Packet>& picture)
    {
        picture.reset();
        if (!mNext)
            return false;
        streamOffset = mNextStreamOffset;
        MXF::SDK::MXFIO::Partition* const packagePartition = mPartition;
        bool truncated = false;
        std::size_t elements = 0;
        for (;;) {
            ++elements;
            if (mNext->isTruncated())
                truncated = true;
            if (IsPictureElementKey(mNext.get()) && !picture)
                picture = std::move(mNext);
            mNext = NextKLV();
            // A package ends where its first key comes again, or with its partition.
            if (!mNext || mPartition != packagePartition || mNext->key() == mFirstKey)
                break;
        }
        if (truncated || !picture)
            return false;
        if (!mNext && !mEndedAtPartition) {
            // The data ends here: only a package as long as the others is whole.
            if (mElementsPerPackage != 0 && elements < mElementsPerPackage)
                return false;
        } else if (mElementsPerPackage == 0) {
            mElementsPerPackage = elements;
        }
        return true;
    }

private:
    // The next KLV of the essence with its stream offset; partitions of other
    // body SIDs are passed over.
    std::unique_ptr<MXF::SDK::KLV::Packet> NextKLV()
    {
        while (mPartition) {
            std::unique_ptr<MXF::SDK::KLV::Packet> packet;
            try {
                packet = mPartition->nextBodyKLV(1);
            } catch (const Exceptions::BaseException&) {
                // A KLV the file does not hold in full ends the essence there is.
                mEndedAtPartition = false;
                mPartition = nullptr;
                return nullptr;
            }
            if (packet) {
                const auto& pack = mPartition->pack();
                mNextStreamOffset = pack.bodyOffset + (packet->keyAbsoluteOffset() - mPartition->bodyAbsoluteOffset());
                return packet;
            }
            // The body ends at a partition pack when one follows; otherwise the
            // file's data ends here.
            mEndedAtPartition = mReader.nextPartition(mPartition) != nullptr;
            mPartition = mReader.nextPartition(mPartition, mBodySID);
            if (!mPartition || ++mPartitions > kMaxPartitions)
                return nullptr;
            mPartition->rewind();
        }
        return nullptr;
    }

    static constexpr std::size_t kMaxPartitions = 1000000;

    CustomReader& mReader;
    const std::uint32_t mBodySID;
    MXF::SDK::MXFIO::Partition* mPartition = nullptr;
    std::unique_ptr<MXF::SDK::KLV::Packet> mNext;
    std::uint64_t mNextStreamOffset = 0;
    MXF::SDK::Types::UniversalLabel mFirstKey{};
    std::size_t mPartitions = 0;
    std::size_t mElementsPerPackage = 0;
    bool mEndedAtPartition = false;
};

std::int8_t ClampOffset(std::int64_t offset)
{
    return static_cast<std::int8_t>(std::clamp<std::int64_t>(offset, std::numeric_limits<std::int8_t>::min(),
                                                              std::numeric_limits<std::int8_t>::max()));
}

}  // namespace

std::int64_t IndexTable::IndexEssenceBeyondSegments()
{
    RecursiveMutexLock lock(*mMutex, "IndexTable::IndexEssenceBeyondSegments");
    if (!mReader)
        return 0;
    try {
        return IndexEssenceLocked(*mReader);
    } catch (const Exceptions::BaseException& e) {
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "IndexTable::IndexEssenceBeyondSegments", e);
        return 0;
    }
}

bool IndexTable::MayHoldUnindexedEssence(CustomReader& reader, const Segment* last)
{
    if (!last || mTotalEntryCount.load() == 0)
        return true;
    // A file cut short or still being written.
    if (!reader.footerPartition())
        return true;
    // A complete file: essence partitions after the last edit unit indexed. A
    // table that reads its segments as they are needed knows only some of them.
    if (mSpeculative || last->indexEntryCount() == 0)
        return false;
    const std::uint64_t lastIndexed = last->entryCore(last->indexEntryCount() - 1).streamOffset;
    const Partition* lastEssence = LocateByBodyOffset(reader, std::numeric_limits<std::uint64_t>::max());
    return lastEssence && lastEssence->pack().bodyOffset > lastIndexed;
}

std::int64_t IndexTable::IndexEssenceLocked(CustomReader& reader)
{
    // Constant-size essence is indexed by its byte count, not entry by entry.
    const Segment* last = mTable ? mTable->last() : nullptr;
    if (last && last->isCBE())
        return 0;
    // A duration worked out again from the file's own segments leaves out what
    // was indexed from the essence before.
    if (mTotalEntryCount.load() < mEssenceIndexedEnd.load())
        mTotalEntryCount.store(mEssenceIndexedEnd.load());
    if (mDuration.load() < mEssenceIndexedEnd.load())
        mDuration.store(mEssenceIndexedEnd.load());
    if (!MayHoldUnindexedEssence(reader, last))
        return 0;
    const std::int64_t start = std::max(mTotalEntryCount.load(), mEssenceIndexedEnd.load());

    // The walk begins at the key frame that opens the GOP of the first position
    // to index, so that the temporal references of that GOP can be placed.
    std::int64_t first = start;
    std::uint64_t firstOffset = 0;
    MXF::SDK::MXFIO::Partition* partition = nullptr;
    if (start > 0) {
        SegmentView hint;
        IndexEntryFields entry;
        // Most files end with their last indexed edit unit: one look past it
        // settles that.
        if (!EntryIfAny(start - 1, hint, entry))
            return 0;
        {
            ContentPackageWalk probe(reader, mBodySID);
            std::uint64_t offset = 0;
            std::unique_ptr<MXF::SDK::KLV::Packet> picture;
            if (!probe.Start(LocateByBodyOffset(reader, entry.streamOffset), &entry.streamOffset) ||
                !probe.Next(offset, picture) || !probe.Next(offset, picture))
                return 0;
        }
        for (std::int64_t p = start - 1; p >= 0 && start - p <= kMaxKeyFrameDistance; --p) {
            if (!EntryIfAny(p, hint, entry))
                return 0;
            first = p;
            firstOffset = entry.streamOffset;
            if (entry.keyFrameOffset == 0)
                break;
        }
        partition = LocateByBodyOffset(reader, firstOffset);
    } else {
        partition = reader.headerPartition();
        if (partition && partition->pack().bodySID != mBodySID)
            partition = reader.nextPartition(partition, mBodySID);
    }
    ContentPackageWalk walk(reader, mBodySID);
    if (!walk.Start(partition, start > 0 ? &firstOffset : nullptr))
        return 0;

    std::vector<StoredPicture> pictures;
    std::uint64_t offset = 0;
    std::unique_ptr<MXF::SDK::KLV::Packet> picture;
    PictureCoding coding = PictureCoding::kUnknown;
    while (walk.Next(offset, picture)) {
        StoredPicture stored;
        stored.streamOffset = offset;
        if (!ParseStoredPicture(ReadPictureStart(*picture), coding, stored))
            break;
        pictures.push_back(stored);
    }
    const std::int64_t end = first + static_cast<std::int64_t>(pictures.size());
    if (end <= start)
        return 0;

    // Display positions: a GOP's pictures are shown from the position of its
    // first stored picture on, in the order of their temporal references.
    const std::size_t count = pictures.size();
    std::vector<std::int64_t> storedAt(count, -1);  // by display position - first
    std::vector<std::int8_t> keyFrameOffsets(count, 0);
    std::int64_t gopStart = first;
    std::int64_t keyFrame = first;
    for (std::size_t i = 0; i < count; ++i) {
        const StoredPicture& h = pictures[i];
        const std::int64_t s = first + static_cast<std::int64_t>(i);
        if (i > 0 && (h.opensGOP || (h.intra && !pictures[0].opensGOP)))
            gopStart = s;
        if (h.intra)
            keyFrame = s;
        keyFrameOffsets[i] = ClampOffset(keyFrame - s);
        const std::int64_t display = h.temporalReference >= 0 ? gopStart + h.temporalReference : s;
        if (display >= first && display < end)
            storedAt[static_cast<std::size_t>(display - first)] = s;
    }

    IndexSegmentData data;
    for (std::uint16_t tag : IndexSegmentData::standardItemOrder())
        data.mark(tag);
    data.mark(IndexTags::kIndexEntryArray);
    data.startPosition = start;
    data.duration = end - start;
    data.bodySID = mBodySID;
    data.indexSID = mTable ? mTable->indexSID() : 0;
    if (last) {
        data.editRateNumerator = last->indexEditRate().numerator;
        data.editRateDenominator = last->indexEditRate().denominator;
    }
    // An identifier of its own, so that the segment is never taken for one in
    // the file.
    data.instanceUID = {0x56, 0x45, 0x58, 0x49, 0x4c, 0x4f, 0x45, 0x53};
    for (std::size_t b = 0; b < 8; ++b)
        data.instanceUID[8 + b] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(start) >> (8 * b));
    for (std::int64_t p = start; p < end; ++p) {
        const std::size_t i = static_cast<std::size_t>(p - first);
        IndexEntryCore entry;
        entry.streamOffset = pictures[i].streamOffset;
        entry.flags = pictures[i].flags;
        entry.keyFrameOffset = keyFrameOffsets[i];
        // A display position whose picture is not in the file (yet) keeps its
        // own place: its GOP is decoded and the picture patched from its
        // neighbours.
        entry.temporalOffset = ClampOffset(storedAt[i] >= 0 ? storedAt[i] - p : 0);
        data.entries.push_back(entry);
    }
    // The segment stays out of the library table, so that the file's own
    // segment of the same start, once written, takes its place (AddSegment);
    // it is kept as long as the table, for lookups that may still be on it.
    auto segment = std::make_unique<Segment>(std::move(data));
    if (!mDirectory.Insert(segment.get()))
        return 0;
    mEssenceSegments.push_back(std::move(segment));
    mEssenceIndexedEnd.store(end);
    if (mTotalEntryCount.load() < end)
        mTotalEntryCount.store(end);
    if (mDuration.load() < end)
        mDuration.store(end);
    VEXILO_TRACE(kTraceIndexTable, 6) << "Indexed edit units " << start << " to " << end
                                      << " from the essence of body SID " << mBodySID << TraceEnd;
    return end - start;
}

}  // namespace Vexilo
