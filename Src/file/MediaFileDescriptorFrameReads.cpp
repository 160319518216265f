// The frame operations of a media file descriptor: where a frame's bytes lie,
// reading them, key frames, the file's duration and data-track packets.
#include "file/MediaFileDescriptor.h"
#include "essence/EssenceDescriptor.h"
#include "index/IndexTable.h"

namespace Vexilo {

std::int32_t MediaFileDescriptor::LocateFrame(const std::shared_ptr<EssenceDescriptor>&, std::int64_t, std::uint64_t& size,
                                              std::uint64_t& offset)
{
    size = 0;
    offset = 0;
    return kFrameNotReachable;
}

std::int32_t MediaFileDescriptor::GetSDKFrameInfo(std::int64_t, std::uint64_t& size, std::uint64_t& offset)
{
    size = 0;
    offset = 0;
    return kFrameNotReachable;
}

std::int32_t MediaFileDescriptor::RawMediaRead(void*, std::uint64_t, std::uint64_t) { return kFrameReadFailed; }

std::int32_t MediaFileDescriptor::ReadCompressedFrame(std::int64_t, std::vector<std::uint8_t>& buffer,
                                                      std::uint64_t& size)
{
    buffer.clear();
    size = 0;
    return kFrameNotReachable;
}

bool MediaFileDescriptor::ReadSPSDataForProxy(std::uint8_t*) { return false; }

bool MediaFileDescriptor::LocateNearestIFrame(std::int64_t, std::int64_t&, bool) { return false; }

std::int32_t MediaFileDescriptor::GetDuration(std::int64_t& duration)
{
    duration = -1;
    return kFrameReadFailed;
}

void MediaFileDescriptor::ReadDataTrackPacket(std::unique_ptr<MXF::SDK::KLV::Packet>& packet, std::uint64_t)
{
    packet.reset();
}

void MediaFileDescriptor::InsertTimeCodeIntoGOPHeader(std::int64_t, std::uint8_t*, std::uint64_t) {}

MXF::SDK::MXFIO::ElementReader* MediaFileDescriptor::GetVideoElementReader() { return nullptr; }

void MediaFileDescriptor::GetContentStorageReader(std::shared_ptr<MXF::SDK::MXFIO::ContentStorageReader>& reader,
                                                  std::uint32_t)
{
    reader.reset();
}

const MXF::SDK::Metadata::Structural::TimelineTrack* MediaFileDescriptor::GetMainTrack() { return nullptr; }

bool MediaFileDescriptor::CanUseIndexTable() { return false; }

MediaFileDescriptor::VideoReaderKind MediaFileDescriptor::ChooseVideoReaderKind() { return VideoReaderKind::kNone; }

std::unique_ptr<MXF::SDK::MXFIO::ElementReader> MediaFileDescriptor::MakeVideoElementReaderLocked(VideoReaderKind)
{
    return nullptr;
}

void MediaFileDescriptor::DropFrameReadersLocked()
{
    mVideoElementReader.reset();
    mVideoElementReaderKind = VideoReaderKind::kNone;
    mContentStorageReaders.clear();
    mMainTrack = nullptr;
    mFrameReadersMetadata = SharedPartitionMetadata();
}

}  // namespace Vexilo
