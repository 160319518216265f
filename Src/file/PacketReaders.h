#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "file/MediaFileDescriptor.h"
#include "index/ANCPacketReader.h"
#include "index/DolbyMetadataReader.h"

namespace Vexilo {

// The packet readers of a media file. Each reads through a media file
// descriptor of its own, on the path and start frame of FILE and sharing its
// partition scanner and index table, so that its reads never move the reader
// that serves FILE's pictures and sound.

// A media file descriptor of that kind, not yet open.
MediaFileDescriptorPtr MakeOwnDescriptor(const MediaFileDescriptor& file);

// The ancillary-data reader of TRACK (a data track of the package that essence
// container CONTAINER_INDEX links), counting as many packets as FILE's video
// information has frames. Null without a file, or when Create gives none.
// Exceptions of the MXF library pass.
std::unique_ptr<ANCPacketReader> MakeANCPacketReader(const MediaFileDescriptorPtr& file, std::uint32_t containerIndex,
                                                     const Structural::TimelineTrack* track);

// The Dolby metadata reader of FILE; null without a file, or when the file has
// no Dolby metadata track.
std::unique_ptr<DolbyMetadataReader> MakeDolbyMetadataReader(const MediaFileDescriptorPtr& file);

}  // namespace Vexilo
