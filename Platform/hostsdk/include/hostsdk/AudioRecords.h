#pragma once
#include <cstddef>

namespace hostsdk {

// param2 of selector 25: one block of audio.
namespace AudioRequestRecord {
constexpr std::size_t kPosition = 0;    // i64, sample frames
constexpr std::size_t kFrameCount = 8;  // u32
constexpr std::size_t kChannels = 12;   // pointer to an array of float* (one per channel)
constexpr std::size_t kImporter = 20;
constexpr std::size_t kMinSize = 28;
}  // namespace AudioRequestRecord

// param2 of selector 64: one u32 label per channel from offset 8.
namespace ChannelLabelsRecord {
constexpr std::size_t kImporter = 0;
constexpr std::size_t kLabels = 8;
constexpr std::size_t kMinSize = 8;
}  // namespace ChannelLabelsRecord

}  // namespace hostsdk
