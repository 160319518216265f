#pragma once
#include <cstdint>

namespace Vexilo {

// Camera bitstream families of AVC essence.
constexpr std::uint64_t kAvcStreamUnknown = 0;
constexpr std::uint64_t kAvcStreamSony = 1;
constexpr std::uint64_t kAvcStreamPanasonic = 2;

// What the classification read of the first frame's sequence parameter set.
struct AvcStreamInfo {
    std::uint64_t mKind = kAvcStreamUnknown;
    std::int32_t mClass = 0;  // bit-rate class, 0 when none
    std::uint32_t mWidth = 0;
    std::uint32_t mHeight = 0;
    bool mInterlaced = false;
    std::uint32_t mBitDepth = 0;
    std::uint32_t mFrameRateNumerator = 0;
    std::uint32_t mFrameRateDenominator = 1;
};

// Tells which camera family wrote the first frame of an AVC stream. Intra
// frames (longGop false) are told apart by their number of slices; long-GOP
// frames by a recovery-point SEI message and the HRD bit rate of the sequence
// parameter set, which also gives the bit-rate class. Only NAL units behind
// 4-byte start codes that begin more than 36 bytes before the end are looked at.
// When info is given, every field of it is written.
std::uint64_t ClassifyAVCStream(const std::uint8_t* bytes, std::int32_t size, bool longGop, AvcStreamInfo* info);

}  // namespace Vexilo
