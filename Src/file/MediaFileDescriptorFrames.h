#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/Essence/ElementReader.h"
#include "file/MediaFileDescriptor.h"

namespace Vexilo {

// The complete video elements of a frame-wrapped file, counted by walking its
// essence from the start (for a file that has no index yet), or from the last
// edit unit its index holds (for one whose last partitions are not indexed
// yet); -1 for essence that is not frame-wrapped or a file without video. The walk is kept with the file:
// a later count goes on where this one stopped, and each runs under the file's
// fail-safe deadline.
std::int64_t CountCompleteFrames(MediaFileDescriptor& file);

// A library reader of the file's video track (the picture track of the file
// package of the first essence container with a picture descriptor), walking
// the essence; null without one. Its own reader, apart from the descriptor's
// video element reader.
std::unique_ptr<MXF::SDK::MXFIO::ElementReader> MakeVideoElementReader(MediaFileDescriptor& file);

// A reader of the sound track of an audio description's row, at the track's
// edit rate or, when rate is valid, at that rate; null when the track is not there.
std::unique_ptr<MXF::SDK::MXFIO::ElementReader> MakeSoundElementReader(MediaFileDescriptor& file,
                                                                       const AudioTrackRow& row,
                                                                       MXF::SDK::Types::Rational rate);

}  // namespace Vexilo
