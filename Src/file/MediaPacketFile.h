/*
 * Adapts a media file descriptor to the IPacketFile interface, so that a packet reader can open,
 * read and close it without knowing the descriptor type.
 */
#pragma once
#include <cstdint>
#include <memory>

#include "file/MediaFileDescriptor.h"
#include "index/PacketFile.h"

namespace Vexilo {

// A media file descriptor as the file of a packet reader.
class MediaPacketFile : public IPacketFile {
public:
    explicit MediaPacketFile(MediaFileDescriptorPtr file);
    ~MediaPacketFile() override;

    bool Open() override;
    bool IsOpen() const override;
    void Close() override;
    PartitionMetadataPtr GetPartitionMetadata() override;
    std::shared_ptr<CustomReader> GetReader() const override;
    std::shared_ptr<MXF::SDK::MXFIO::ContentStorageReader> GetContentStorageReader(std::uint32_t containerIndex) override;
    MXF::SDK::Types::Rational GetMainTrackEditRate() override;

    const MediaFileDescriptorPtr& Descriptor() const { return mFile; }

private:
    // May be null. Descriptor() gives out the same pointer, so a Close() here acts on the
    // descriptor those holders use.
    MediaFileDescriptorPtr mFile;
};

}  // namespace Vexilo
