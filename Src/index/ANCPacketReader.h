#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/Essence/ElementReader.h"
#include "MXF/SDK/Essence/ElementRecord.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "MXF/SDK/Types/Rational.h"
#include "index/CustomPacketReader.h"
#include "index/PacketFile.h"
#include "index/SequentialElementWalk.h"

namespace Vexilo {

// Reads the ancillary-data track (SMPTE 436M) of one essence container edit unit
// by edit unit, through a media file of its own, so that its reads never move
// the reader that serves the pictures; it opens that file again when it was
// closed in between. Seeks go through the library's element reader of the
// track; reads that go on from the element read last step to the next one by
// the track's KLVs (a scan of a long track reads little more than its bytes),
// and through the library's reader wherever that walk cannot go. Used by one
// thread at a time.
class ANCPacketReader : public CustomPacketReader {
public:
    // A reader of TRACK (a data track of the package that essence container
    // CONTAINER_INDEX links) in FILE, opened here; PACKET_COUNT is the number of
    // edit units a scan of the track counts, the file's duration. Null when the
    // track has no ID or edit rate, the file does not open, or the container has
    // no reader for the track. Exceptions of the MXF library pass.
    static std::unique_ptr<ANCPacketReader> Create(std::unique_ptr<IPacketFile> file, std::uint64_t packetCount,
                                                   std::uint32_t containerIndex,
                                                   const MXF::SDK::Metadata::Structural::TimelineTrack* track);
    ~ANCPacketReader() override;
    ANCPacketReader(const ANCPacketReader&) = delete;
    ANCPacketReader& operator=(const ANCPacketReader&) = delete;

    // The element of the edit unit, as ReadPacketAt reads it.
    void ReadPacket(std::unique_ptr<MXF::SDK::KLV::Packet>& packet, std::uint64_t editUnit) override;
    // The element of an edit unit (0 or more), or with -1 of the edit unit after
    // the one read last, without a seek. False at the end of the track (the
    // packet count, or the essence that is there) and for an edit unit that
    // cannot be reached. An edit unit without an element answers true with a
    // record without a packet; the next read goes on after it. The record's
    // position is the edit unit read.
    bool ReadPacketAt(MXF::SDK::MXFIO::ElementRecord& record, std::int64_t editUnit);
    // Back to the first edit unit.
    bool Rewind();

    std::uint64_t GetPacketCount() const { return mPacketCount; }
    MXF::SDK::Types::Rational GetEditRate() const { return mEditRate; }
    // The edit unit that a read with -1 reads.
    std::uint64_t Position() const { return mPosition; }

private:
    ANCPacketReader(std::unique_ptr<IPacketFile> file, std::uint64_t packetCount);
    bool Init(std::uint32_t containerIndex, const MXF::SDK::Metadata::Structural::TimelineTrack* track);
    // The element reader of the track in the open file.
    bool MakeElementReader();
    // Opens the file again, with a new element reader at the same position, when
    // it was closed.
    bool ReopenWhenClosed();
    // The element of the edit unit at the position through the library's reader;
    // SEEK when its position may differ.
    bool ReadThroughElementReader(MXF::SDK::MXFIO::ElementRecord& record, bool seek);

    std::unique_ptr<IPacketFile> mFile;
    // The element reader reads through the file's reader and points into its
    // header metadata and content-storage reader: all are held with it.
    std::shared_ptr<CustomReader> mReader;
    PartitionMetadataPtr mMetadata;
    std::shared_ptr<MXF::SDK::MXFIO::ContentStorageReader> mContentStorage;
    std::unique_ptr<MXF::SDK::MXFIO::ElementReader> mElementReader;
    std::unique_ptr<SequentialElementWalk> mWalk;
    MXF::SDK::Types::Rational mEditRate{0, 1};
    std::uint64_t mPacketCount = 0;
    std::uint32_t mContainerIndex = 0;
    std::uint32_t mTrackID = 0;
    std::uint64_t mPosition = 0;
};

}  // namespace Vexilo
