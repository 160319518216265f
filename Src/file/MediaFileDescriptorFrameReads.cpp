// The frame operations of a media file descriptor: where a frame's bytes lie,
// reading them, key frames, the file's duration and data-track packets.
#include <cstring>
#include <limits>
#include <new>

#include "MXF/SDK/Essence/ElementRecord.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/MXFIO/Partition.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "essence/EssenceDescriptor.h"
#include "essence/IRawFrameIndex.h"
#include "file/MediaFileDescriptor.h"
#include "file/mxf/MXFUtility.h"
#include "host/services/ExceptionTrace.h"
#include "host/services/TraceLine.h"
#include "index/IndexTable.h"

namespace Vexilo {
namespace {

using brellcore::threads::RecursiveMutexLock;
namespace MXFIO = MXF::SDK::MXFIO;

// Element readers are seeked with signed 32-bit positions.
bool IsSeekablePosition(std::int64_t position)
{
    // 2147483647 is the last position accepted. Callers test this before casting to unsigned,
    // since a cast of -1 would otherwise become an enormous seek target.
    return position >= 0 && position <= std::numeric_limits<std::int32_t>::max();
}

// The numbered checkpoints of a frame-information lookup, traced while the
// file is read under the fail-safe deadline, so that a hang can be placed.
void Checkpoint(bool failSafe, int number)
{
    // The numbers rise in program order, so if 3 is the last one traced, the lookup stopped
    // between checkpoints 3 and 4.
    if (failSafe) {
        VEXILO_TRACE(kTraceVexilo, 6) << "FrameInfo checkpoint " << number << TraceEnd;
    }
}

}  // namespace

// Turns a clip frame into a position within this descriptor's file and returns where its bytes
// lie. When the video information carries a raw frame index, that index alone decides: a miss
// there is final and the element reader is not tried. Without one, the lookup goes through
// GetSDKFrameInfo.
std::int32_t MediaFileDescriptor::LocateFrame(const std::shared_ptr<EssenceDescriptor>& essence, std::int64_t clipFrame,
                                              std::uint64_t& size, std::uint64_t& offset)
{
    const std::int64_t editUnit = essence ? essence->FrameToEditUnit(clipFrame) : clipFrame;
    // Signed arithmetic keeps a frame before the start negative: edit unit 120 with start 100
    // gives 20, while edit unit 5 with start 8 gives -3, which GetSDKFrameInfo refuses.
    const std::int64_t position = editUnit - static_cast<std::int64_t>(mStartFrame);
    size = 0;
    offset = 0;
    const std::shared_ptr<IRawFrameIndex> index = GetVideoInfo().mRawFrameIndex;
    if (index) {
        std::uint32_t tag = 0;
        return index->GetFrameLocation(position, size, offset, tag) ? kFrameFound : kFrameNotReachable;
    }
    return GetSDKFrameInfo(position, size, offset);
}

// Finds a frame by seeking the video element reader and examining the KLV packet it delivers,
// without copying the value. The reader is shared, so the lock is held from the seek to the last
// query. Size and offset are both zero when the frame is not reachable.
std::int32_t MediaFileDescriptor::GetSDKFrameInfo(std::int64_t frame, std::uint64_t& size, std::uint64_t& offset)
{
    RecursiveMutexLock lock(mLock, "GetFrameInfo");
    const bool failSafe = IsFailSafeMode();
    size = 0;
    offset = 0;
    Checkpoint(failSafe, 1);
    try {
        MXFIO::ElementReader* reader = GetVideoElementReader();
        Checkpoint(failSafe, 2);
        if (!reader || !IsSeekablePosition(frame) || !reader->seek(static_cast<std::uint64_t>(frame), 0))
            return kFrameNotReachable;
        Checkpoint(failSafe, 3);
        MXFIO::ElementRecord record;
        record.reset();
        reader->nextEditUnit(0, record);
        // The result of nextEditUnit is not consulted; the record was reset just before, so a
        // packet in it can only come from this call.
        if (!record.packet)
            return kFrameNotReachable;
        Checkpoint(failSafe, 4);
        const std::uint64_t length = record.packet->length();
        const std::uint64_t total = record.packet->klvLength();
        // The KLV length covers key, length field and value, so it cannot be smaller than the
        // value alone. Subtracting such inconsistent lengths as unsigned numbers would wrap.
        if (total < length)
            return kFrameNotReachable;
        Checkpoint(failSafe, 5);
        offset = record.packet->keyAbsoluteOffset() + (total - length);
        Checkpoint(failSafe, 6);
        MXF::SDK::KLV::Value& value = record.packet->value();
        Checkpoint(failSafe, 7);
        offset = value.absoluteOffset();
        // Only the value is counted: with a KLV length of 520 and a value length of 500, the
        // caller gets 500.
        size = length;
        Checkpoint(failSafe, 8);
        return kFrameFound;
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "GetSDKFrameInfo", error);
        size = 0;
        offset = 0;
        return kFrameNotReachable;
    }
}

// Reads exactly count bytes or reports failure; a short read counts as failure even though part of
// the buffer may have been written. The caller provides room for count bytes. Seek and read share
// one hold of the lock, because another read in between would move the data source. ReadSDKAudio
// calls this with the lock already held, which the recursive mutex permits.
std::int32_t MediaFileDescriptor::RawMediaRead(void* buffer, std::uint64_t count, std::uint64_t offset)
{
    RecursiveMutexLock lock(mLock, "RawMediaRead");
    if (!mDataSource)
        return kFrameReadFailed;
    if (mDataSource->seek(offset) != offset)
        return kFrameReadFailed;
    return mDataSource->read(static_cast<std::uint8_t*>(buffer), count) == count ? kFrameFound : kFrameReadFailed;
}

// Copies a frame's whole value into the buffer. Each failure return leaves the buffer empty and
// the size zero; the code tells a frame that cannot be had (kFrameNotReachable) from one that
// cannot be given memory (kFrameBufferFailed).
std::int32_t MediaFileDescriptor::ReadCompressedFrame(std::int64_t frame, std::vector<std::uint8_t>& buffer,
                                                      std::uint64_t& size)
{
    RecursiveMutexLock lock(mLock, "ReadCompressedFrame");
    buffer.clear();
    size = 0;
    try {
        MXFIO::ElementReader* reader = GetVideoElementReader();
        if (!reader || !IsSeekablePosition(frame) || !reader->seek(static_cast<std::uint64_t>(frame), 0))
            return kFrameNotReachable;
        MXFIO::ElementRecord record;
        record.reset();
        reader->nextEditUnit(0, record);
        if (!record.packet)
            return kFrameNotReachable;
        MXF::SDK::KLV::Value& value = record.packet->value();
        const std::uint64_t length = value.totalLength();
        // A value the file does not hold in full is not a frame; nothing is
        // allocated for a length the file only claims.
        if (value.isTruncated())
            return kFrameNotReachable;
        // The host's buffers are sized in 32 bits: a larger value is never read.
        if (length > std::numeric_limits<std::uint32_t>::max())
            return kFrameBufferFailed;
        // The outer handler takes only the library's exceptions, so a failed allocation has to be
        // caught here or it would leave the method.
        try {
            buffer.resize(static_cast<std::size_t>(length));
        } catch (const std::bad_alloc&) {
            // No memory for the frame: the host's buffer could not be made either.
            buffer.clear();
            return kFrameBufferFailed;
        }
        // The length is that of the whole value, so reading has to begin at its first byte.
        value.setPosition(0);
        value.readValue(buffer.data(), length);
        size = length;
        return kFrameFound;
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "ReadCompressedFrame", error);
        buffer.clear();
        size = 0;
        return kFrameNotReachable;
    }
}

// Copies the first kProxyParameterSetBytes bytes of the file, opening it if necessary. The buffer
// must hold that many; a shorter file yields false.
bool MediaFileDescriptor::ReadSPSDataForProxy(std::uint8_t* buffer)
{
    if (!buffer)
        return false;
    if (!IsOpen())
        OpenFile();
    RecursiveMutexLock lock(mLock, "ReadSPSDataForProxy");
    if (!mDataSource || mDataSource->seek(0) != 0)
        return false;
    return mDataSource->read(buffer, kProxyParameterSetBytes) == kProxyParameterSetBytes;
}

// Takes and returns presentation frames, while index entries are looked up by stored position,
// hence the conversions both ways. Without an index table the answer is false.
bool MediaFileDescriptor::LocateNearestIFrame(std::int64_t frame, std::int64_t& result, bool forward)
{
    VEXILO_TRACE(kTraceVexilo, 8) << "Entering LocateNearestIFrame for presentation frame = " << frame
                                  << " inForward = " << (forward ? 1 : 0) << TraceEnd;
    const std::shared_ptr<IndexTable> table = GetIndexTable();
    if (!table)
        return false;
    // The table is shared by every opener of the path: positions go through
    // this descriptor's own start in its clip.
    const std::int64_t start = static_cast<std::int64_t>(mStartFrame);
    try {
        const std::int64_t stored = table->DisplayToStoredPosition(frame, start);
        // The offset leads from an entry to its key frame, so zero means the entry is one itself
        // and the requested frame is the answer in either direction.
        if (table->GetIndexEntryFields(stored).keyFrameOffset == 0) {
            result = frame;
            return true;
        }
        if (forward)
            return table->GetNextIFrame(frame, result, start);
        // FindGOPStart takes a presentation frame but its result is a stored position, which must
        // be converted back before it is returned.
        result = table->StoredToDisplayPosition(table->FindGOPStart(frame, false, false, start), start);
        return true;
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "LocateNearestIFrame", error);
    } catch (...) {
        VEXILO_TRACE(kTraceVexilo, 5) << "Vexilo caught an unknown exception during LocateNearestIFrame() " << TraceEnd;
    }
    return false;
}

std::int32_t MediaFileDescriptor::GetDuration(std::int64_t& duration)
{
    // The walk moves the shared reader and data source, which the frame reads
    // seek under the same lock.
    RecursiveMutexLock lock(mLock, "GetDuration");
    try {
        const SharedPartitionMetadata metadata = GetPartitionMetadata();
        const Structural::Preface* preface = metadata ? Structural::findPreface(metadata.get()) : nullptr;
        const Structural::EssenceContainerData* first = MXFUtils::FirstEssenceContainerData(preface);
        const std::uint32_t bodySID = first && first->bodySID() ? *first->bodySID() : 0;
        const std::uint64_t bytesPerEditUnit = GetCBRBytesPerEditUnit();
        // With a constant edit unit size the duration follows from partition offsets alone, and no
        // index has to be loaded.
        if (bytesPerEditUnit != 0 && mReader) {
            std::int64_t sum = 0;
            for (MXFIO::Partition* partition = mReader->headerPartition(); partition;) {
                MXFIO::Partition* next = mReader->nextPartition(partition);
                // A partition's essence ends where the next partition starts, so one without a
                // successor adds nothing. The comparison also keeps the unsigned subtraction from
                // wrapping. A body at 10000, a next partition at 110000 and 1000 bytes per unit
                // add 100; a partial unit at the end is dropped.
                if (partition->pack().bodySID == bodySID && next &&
                    next->partitionAbsoluteOffset() > partition->bodyAbsoluteOffset())
                    sum += static_cast<std::int64_t>(
                        (next->partitionAbsoluteOffset() - partition->bodyAbsoluteOffset()) / bytesPerEditUnit);
                partition = next;
            }
            duration = sum;
            return kFrameFound;
        }
        // Loading comes before GetIndexTable so that the table asked for next can be there.
        LoadIndexTable(bodySID, true);
        if (const std::shared_ptr<IndexTable> table = GetIndexTable()) {
            duration = static_cast<std::int64_t>(table->GetDuration());
            return kFrameFound;
        }
    } catch (const MXF::SDK::Exceptions::BaseException&) {
        // A file that cannot be measured has no known duration.
    }
    // Reached after a library exception as well as when there is no index table.
    duration = -1;
    return kFrameReadFailed;
}

// Reads the data track's packet for one edit unit through a reader made for this call. Nothing is
// returned, so a null packet is the caller's only sign that the track, its storage or the edit
// unit was not found.
void MediaFileDescriptor::ReadDataTrackPacket(std::unique_ptr<MXF::SDK::KLV::Packet>& packet, std::uint64_t editUnit)
{
    // Clearing first means that each early return below leaves null instead of the caller's
    // previous packet.
    packet.reset();
    // The reader moves the shared data source: under the lock, like every read.
    RecursiveMutexLock lock(mLock, "ReadDataTrackPacket");
    try {
        const SharedPartitionMetadata metadata = GetPartitionMetadata();
        const Structural::TimelineTrack* track = MXFUtils::FindDataTrack(GetLinkedPackage());
        if (!track || !track->trackID())
            return;
        std::shared_ptr<MXFIO::ContentStorageReader> storage;
        GetContentStorageReader(storage, 0);
        if (!storage)
            return;
        const MXF::SDK::Types::Rational rate = track->editRate() ? *track->editRate() : MXF::SDK::Types::Rational();
        std::unique_ptr<MXFIO::ElementReader> reader = storage->elementReader(*track->trackID(), 0, -1, rate);
        if (!reader || !reader->seek(editUnit, 0))
            return;
        MXFIO::ElementRecord record;
        record.reset();
        reader->nextEditUnit(0, record);
        // Ownership passes to the caller; if the reader delivered nothing, the moved pointer is
        // null.
        packet = std::move(record.packet);
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "ReadDataTrackPacket", error);
        packet.reset();
    }
}

}  // namespace Vexilo
