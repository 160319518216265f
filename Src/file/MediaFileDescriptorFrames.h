#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/Essence/ElementReader.h"
#include "file/MediaFileDescriptor.h"

namespace Vexilo {

// Answers of the frame operations of a media file.
constexpr std::int32_t kFrameFound = 0;
constexpr std::int32_t kFrameReadFailed = 5;
constexpr std::int32_t kFrameNotReachable = 28;

// Size and file offset of the value of the video element of one edit unit of
// the file (counted from the file's first edit unit). For clip-wrapped essence
// edit unit 0 is the whole clip. 28 when the frame cannot be reached.
std::int32_t GetSDKFrameInfo(MediaFileDescriptor& file, std::int64_t frame, std::uint64_t& size,
                             std::uint64_t& offset);

// Reads exactly count bytes at a file offset: 0, or 5 when fewer arrived or the
// file has no data source. Exceptions of the data source pass to the caller.
std::int32_t RawMediaRead(MediaFileDescriptor& file, void* buffer, std::uint64_t count, std::uint64_t offset);

// The file's duration in edit units: from the constant edit-unit size over the
// essence partitions, else from the index table. 0, or 5 with -1 when it cannot
// be worked out.
std::int32_t GetDuration(MediaFileDescriptor& file, std::int64_t& duration);

// The complete video elements of a frame-wrapped file, counted by walking its
// essence from the start (for a file that has no index yet), or from the last
// edit unit its index holds (for one whose last partitions are not indexed
// yet); -1 for essence that is not frame-wrapped or a file without video. The walk is kept with the file:
// a later count goes on where this one stopped, and each runs under the file's
// fail-safe deadline.
std::int64_t CountCompleteFrames(MediaFileDescriptor& file);

// A reader of the file's video track (the picture track of the file package of
// the first essence container with a picture descriptor); null without one.
std::unique_ptr<MXF::SDK::MXFIO::ElementReader> MakeVideoElementReader(MediaFileDescriptor& file);

// A reader of the sound track of an audio description's row, at the track's
// edit rate or, when rate is valid, at that rate; null when the track is not there.
std::unique_ptr<MXF::SDK::MXFIO::ElementReader> MakeSoundElementReader(MediaFileDescriptor& file,
                                                                       const AudioTrackRow& row,
                                                                       MXF::SDK::Types::Rational rate);

}  // namespace Vexilo
