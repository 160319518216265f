#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/Essence/ContentStorageReader.h"
#include "MXF/SDK/Essence/ElementReader.h"
#include "index/CustomPacketReader.h"
#include "index/PacketFile.h"

namespace Vexilo {

// Reads the Dolby Vision metadata of a file edit unit by edit unit: the first
// track of any essence container's package whose data definition is the Dolby
// one, through a content-storage reader whose profile gives that track to a
// DolbyElementReader. Reads go through the file it is given, which it opens.
// Used by one thread at a time.
class DolbyMetadataReader : public CustomPacketReader {
public:
    // Null when the file does not open or has no Dolby metadata track.
    static std::unique_ptr<DolbyMetadataReader> Create(std::unique_ptr<IPacketFile> file);
    ~DolbyMetadataReader() override;
    DolbyMetadataReader(const DolbyMetadataReader&) = delete;
    DolbyMetadataReader& operator=(const DolbyMetadataReader&) = delete;

    bool Open();
    // The metadata packet of an edit unit; empty when the edit unit has none or
    // cannot be reached.
    void ReadPacket(std::unique_ptr<MXF::SDK::KLV::Packet>& packet, std::uint64_t editUnit) override;

    // The track read, and the essence container whose package holds it.
    std::uint32_t TrackID() const { return mTrackID; }
    std::uint32_t ContainerIndex() const { return mContainerIndex; }

private:
    explicit DolbyMetadataReader(std::unique_ptr<IPacketFile> file);

    std::unique_ptr<IPacketFile> mFile;
    PartitionMetadataPtr mMetadata;
    std::shared_ptr<MXF::SDK::MXFIO::ContentStorageReader> mContentStorageReader;
    std::unique_ptr<MXF::SDK::MXFIO::ElementReader> mElementReader;
    std::uint32_t mTrackID = 0;
    std::uint32_t mContainerIndex = 0;
};

}  // namespace Vexilo
