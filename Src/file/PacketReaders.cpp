/*
 * Builds packet readers in three steps: a second descriptor is made from the given one, a
 * MediaPacketFile wraps it, and the reader's Create takes ownership of that wrapper. The given
 * descriptor is only read from.
 */
#include "file/PacketReaders.h"

#include "file/MediaPacketFile.h"

namespace Vexilo {

MediaFileDescriptorPtr MakeOwnDescriptor(const MediaFileDescriptor& file)
{
    auto own = std::make_shared<MediaFileDescriptor>(file.GetPath(), file.GetStartFrame());
    own->SetPartitionScanner(file.GetPartitionScanner());
    own->SetIndexTable(file.GetIndexTable());
    return own;
}

std::unique_ptr<ANCPacketReader> MakeANCPacketReader(const MediaFileDescriptorPtr& file, std::uint32_t containerIndex,
                                                     const Structural::TimelineTrack* track)
{
    if (!file)
        return nullptr;
    const std::int64_t duration = file->GetVideoInfo().mDuration;
    // A duration of zero or less becomes 0 packets. Without the test, -1 would be cast to
    // 18446744073709551615.
    return ANCPacketReader::Create(std::make_unique<MediaPacketFile>(MakeOwnDescriptor(*file)),
                                   duration > 0 ? static_cast<std::uint64_t>(duration) : 0, containerIndex, track);
}

std::unique_ptr<DolbyMetadataReader> MakeDolbyMetadataReader(const MediaFileDescriptorPtr& file)
{
    if (!file)
        return nullptr;
    return DolbyMetadataReader::Create(std::make_unique<MediaPacketFile>(MakeOwnDescriptor(*file)));
}

}  // namespace Vexilo
