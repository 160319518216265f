#pragma once
#include <cstddef>
#include <cstdint>

#include "brellmediatypes/MediaTypes.h"

namespace Vexilo {

// A view over the bytes of one DV frame (IEC 61834, SMPTE 314M and 370M): DIF
// sequences of 12000 bytes, each opening with a header block and two subcode
// blocks, then three VAUX blocks of 15 five-byte packs each. Everything it
// answers lies inside the frame's bytes: a frame too short for a sequence has
// none.
class CDVFrame {
public:
    static constexpr std::size_t kSequenceBytes = 12000;
    static constexpr std::size_t kVauxPacks = 45;

    CDVFrame(const std::uint8_t* data, std::uint32_t size) : mData(data), mSize(data ? size : 0) {}
    virtual ~CDVFrame() = default;

    std::size_t SequenceCount() const { return mSize / kSequenceBytes; }
    const std::uint8_t* Sequence(std::size_t i) const { return mData + kSequenceBytes * i; }
    const std::uint8_t* VauxArea(std::size_t i) const { return Sequence(i) + 240; }
    // Pack P (0 to 44) of sequence I: PC0 (the header) and PC1 to PC4.
    const std::uint8_t* VauxPack(std::size_t i, std::size_t p) const
    {
        return VauxArea(i) + (p / 15) * 80 + 3 + (p % 15) * 5;
    }
    // The 625/50 flag of the header block is clear; false for a frame without
    // a sequence.
    bool Is525_60() const { return SequenceCount() > 0 && (mData[3] & 0x80) == 0; }

private:
    const std::uint8_t* mData;
    std::uint32_t mSize;
};

// The scans of the frame's packs with header 0x64, over every sequence and in
// each packs 0 to 44, stopping at the first pack that qualifies.
// The frame rate of a pack whose checksum holds ((PC1 + PC2 + PC3) mod 256 XOR
// 0x55 = PC4): 23.976 (PC2 0x24), PAL (0x25), NTSC (0x30), zero otherwise or
// without such a pack.
brellmediatypes::FrameRate DVFrameRate(const CDVFrame& frame);
// A 24p pulldown pack: PC2 0x24 and bits 7-4 of PC1 8 or 12 (12: advanced), with
// its phase PC3.
bool FindDVPulldown(const CDVFrame& frame, bool& advanced, std::uint8_t& phase);
// Bit 7 of PC1 of the first 0x64 pack: the frames are progressive.
bool DVProgressiveBit(const CDVFrame& frame);

// The free forms over a frame's bytes.
const std::uint8_t* GetDVVauxPack(const std::uint8_t* data, std::uint32_t size, std::size_t sequence, std::size_t pack);
bool IsDV525_60(const std::uint8_t* data, std::uint32_t size);

// The pulldown code of the image-information record for a phase: 7 8 9 10 6
// when advanced, 5 1 2 3 4 otherwise; 0 for other phases.
std::uint32_t DVPulldownCode(bool advanced, std::uint8_t phase);

}  // namespace Vexilo
