/*
 * Passes packet-file calls on to one shared media file descriptor and turns a missing descriptor
 * into a plain result: false, a null pointer or a zero rate. Open() comes first, because partition
 * metadata is handed out only while the descriptor reports itself open.
 */
#include "file/MediaPacketFile.h"

#include <utility>

namespace Vexilo {

MediaPacketFile::MediaPacketFile(MediaFileDescriptorPtr file) : mFile(std::move(file)) {}

MediaPacketFile::~MediaPacketFile() = default;

bool MediaPacketFile::Open() { return mFile && mFile->OpenFile(); }

bool MediaPacketFile::IsOpen() const { return mFile && mFile->IsOpen(); }

void MediaPacketFile::Close()
{
    if (mFile)
        mFile->CloseFile();
}

PartitionMetadataPtr MediaPacketFile::GetPartitionMetadata()
{
    return mFile && mFile->IsOpen() ? mFile->GetPartitionMetadata() : PartitionMetadataPtr();
}

std::shared_ptr<CustomReader> MediaPacketFile::GetReader() const { return mFile ? mFile->GetReader() : nullptr; }

std::shared_ptr<MXF::SDK::MXFIO::ContentStorageReader> MediaPacketFile::GetContentStorageReader(
    std::uint32_t containerIndex)
{
    std::shared_ptr<MXF::SDK::MXFIO::ContentStorageReader> reader;
    if (mFile)
        mFile->GetContentStorageReader(reader, containerIndex);
    return reader;
}

MXF::SDK::Types::Rational MediaPacketFile::GetMainTrackEditRate()
{
    const Structural::TimelineTrack* track = mFile ? mFile->GetMainTrack() : nullptr;
    // 0/1 means no track or no edit rate. Test the numerator before inverting the rate, or the
    // inversion divides by zero.
    if (!track || !track->editRate())
        return {0, 1};
    return *track->editRate();
}

}  // namespace Vexilo
