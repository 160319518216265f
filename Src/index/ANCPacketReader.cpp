/*
 * Delivers one track's KLV packets by edit unit, with mPosition as the unit a read with -1 takes.
 * Create opens the file and builds the element reader; ReadPacketAt then seeks, or lets the
 * sequential walk step on from the last element. A library read that finds an element gives the
 * walk its starting point, and a walk that cannot go on hands the read back. If the file was
 * closed in between, the readers are rebuilt at mPosition first.
 */
#include "index/ANCPacketReader.h"

#include <utility>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "host/services/TraceLine.h"
#include "index/ElapsedTimer.h"

namespace Vexilo {

namespace MXFIO = MXF::SDK::MXFIO;

CustomPacketReader::~CustomPacketReader() = default;

ANCPacketReader::ANCPacketReader(std::unique_ptr<IPacketFile> file, std::uint64_t packetCount)
    : mFile(std::move(file)), mPacketCount(packetCount)
{
}

ANCPacketReader::~ANCPacketReader()
{
    if (mFile)
        mFile->Close();
    // Dependents go first: the element reader points into the metadata and the content-storage
    // reader, and reads through mReader.
    mWalk.reset();
    mElementReader.reset();
    mContentStorage.reset();
    mMetadata = PartitionMetadataPtr();
    mReader.reset();
}

std::unique_ptr<ANCPacketReader> ANCPacketReader::Create(std::unique_ptr<IPacketFile> file, std::uint64_t packetCount,
                                                         std::uint32_t containerIndex,
                                                         const Structural::TimelineTrack* track)
{
    if (!file)
        return nullptr;
    std::unique_ptr<ANCPacketReader> reader(new ANCPacketReader(std::move(file), packetCount));
    if (!reader->Init(containerIndex, track))
        return nullptr;
    return reader;
}

bool ANCPacketReader::Init(std::uint32_t containerIndex, const Structural::TimelineTrack* track)
{
    if (!track || !track->trackID() || !track->editRate())
        return false;
    mTrackID = *track->trackID();
    mEditRate = *track->editRate();
    mContainerIndex = containerIndex;
    if (!mFile->IsOpen() && !mFile->Open())
        return false;
    return MakeElementReader();
}

bool ANCPacketReader::MakeElementReader()
{
    mWalk.reset();
    mElementReader.reset();
    mContentStorage.reset();
    mReader = mFile->GetReader();
    mMetadata = mFile->GetPartitionMetadata();
    const Structural::Preface* preface = mMetadata ? Structural::findPreface(mMetadata.get()) : nullptr;
    if (!mReader || !preface || !GetEssenceContainerData(mContainerIndex, preface))
        return false;
    ElapsedTimer timer;
    timer.Start();
    mContentStorage = mFile->GetContentStorageReader(mContainerIndex);
    if (mContentStorage)
        mElementReader = mContentStorage->elementReader(mTrackID, 0, -1, mEditRate.normalised());
    timer.Stop();
    VEXILO_TRACE(kTraceVexilo, 1) << "Caption ElementReader construction took " << timer.GetIntervalMilliseconds()
                                  << " ms" << TraceEnd;
    // Without frame wrapping mWalk stays null and every read goes through the element reader.
    if (mElementReader && mElementReader->isFrameWrapped())
        mWalk = std::make_unique<SequentialElementWalk>(mReader, mContentStorage->bodySID());
    return mElementReader != nullptr;
}

bool ANCPacketReader::ReopenWhenClosed()
{
    if (mFile->IsOpen())
        return true;
    if (!mFile->Open() || !MakeElementReader())
        return false;
    // mPosition survives the reopening, so the new element reader is moved there; at 0 no seek is
    // made.
    return mPosition == 0 || mElementReader->seek(mPosition);
}

bool ANCPacketReader::ReadThroughElementReader(MXFIO::ElementRecord& record, bool seek)
{
    const std::uint64_t unit = mPosition;
    // A seek that fails leaves the reader where it was: reading on would give
    // another edit unit's packet as this one's.
    if (seek && !mElementReader->seek(unit))
        return false;
    try {
        if (!mElementReader->nextEditUnit(0, record)) {
            record.reset();
            return false;
        }
    } catch (const MXF::SDK::Exceptions::KeyNotFound&) {
        // No element in this edit unit: the next read goes on after it.
        record.reset();
        if (mWalk)
            mWalk->Stop();
        mPosition = unit + 1;
        // The result can go unchecked: the next read with -1 compares positions and seeks again if
        // they differ.
        mElementReader->seek(mPosition);
        record.position = unit;
        return true;
    }
    if (mWalk)
        mWalk->Resume(record.packet->key(), record.packet->endAbsoluteOffset());
    record.position = unit;
    mPosition = unit + 1;
    return true;
}

bool ANCPacketReader::ReadPacketAt(MXFIO::ElementRecord& record, std::int64_t editUnit)
{
    record.reset();
    if (!mElementReader || !ReopenWhenClosed())
        return false;
    if (editUnit >= 0) {
        mPosition = static_cast<std::uint64_t>(editUnit);
        // The position has moved even when the read is refused: with a count of 100, asking for
        // 150 answers false, and so does a following read with -1. A count of 0 sets no limit.
        if (mPacketCount != 0 && mPosition >= mPacketCount)
            return false;
        return ReadThroughElementReader(record, true);
    }
    if (mPacketCount != 0 && mPosition >= mPacketCount)
        return false;
    if (mWalk && mWalk->Ready()) {
        switch (mWalk->Next(record)) {
        case SequentialElementWalk::Step::kElement:
        case SequentialElementWalk::Step::kNoElement:
            record.position = mPosition++;
            return true;
        case SequentialElementWalk::Step::kEnd:
            return false;
        case SequentialElementWalk::Step::kCannot:
            mWalk->Stop();
            return ReadThroughElementReader(record, true);
        }
    }
    // Walk steps advance mPosition but not the element reader, whose own position may then lag
    // behind and need a seek.
    return ReadThroughElementReader(record, mElementReader->position() != mPosition);
}

void ANCPacketReader::ReadPacket(std::unique_ptr<MXF::SDK::KLV::Packet>& packet, std::uint64_t editUnit)
{
    packet.reset();
    // A larger value would turn negative in the cast, and ReadPacketAt takes a negative number as
    // a request for the next edit unit.
    if (editUnit > static_cast<std::uint64_t>(INT64_MAX))
        return;
    MXFIO::ElementRecord record;
    if (ReadPacketAt(record, static_cast<std::int64_t>(editUnit)))
        packet = std::move(record.packet);
}

bool ANCPacketReader::Rewind()
{
    if (!mElementReader || !ReopenWhenClosed())
        return false;
    mElementReader->restart();
    // Otherwise the next read with -1 could go on from where the walk stood instead of from the
    // first edit unit.
    if (mWalk)
        mWalk->Stop();
    mPosition = 0;
    return true;
}

}  // namespace Vexilo
