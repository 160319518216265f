#include "index/AVCPictureHeaders.h"

#include <array>

namespace Vexilo {
namespace {

constexpr std::uint8_t kSliceNonIDR = 1;
constexpr std::uint8_t kSliceIDR = 5;
constexpr std::uint8_t kSequenceParameterSet = 7;

// Reads exp-Golomb codes from a NAL unit's payload, dropping its emulation
// prevention bytes (00 00 03); every read is bounded by the bytes given.
class SliceHeaderBits {
public:
    SliceHeaderBits(const std::uint8_t* bytes, std::size_t length)
    {
        std::size_t zeros = 0;
        for (std::size_t i = 0; i < length && mCount < mBytes.size(); ++i) {
            if (zeros >= 2 && bytes[i] == 0x03) {
                zeros = 0;
                continue;
            }
            zeros = bytes[i] == 0 ? zeros + 1 : 0;
            mBytes[mCount++] = bytes[i];
        }
    }

    // An unsigned exp-Golomb code; false past the end or for a code longer
    // than 32 bits.
    bool ReadUE(std::uint32_t& value)
    {
        int zeros = 0;
        for (;;) {
            int bit = 0;
            if (!ReadBit(bit))
                return false;
            if (bit)
                break;
            if (++zeros > 31)
                return false;
        }
        std::uint64_t rest = 0;
        for (int i = 0; i < zeros; ++i) {
            int bit = 0;
            if (!ReadBit(bit))
                return false;
            rest = (rest << 1) | static_cast<std::uint64_t>(bit);
        }
        value = static_cast<std::uint32_t>((std::uint64_t{1} << zeros) - 1 + rest);
        return true;
    }

private:
    bool ReadBit(int& bit)
    {
        if (mBit >= mCount * 8)
            return false;
        bit = (mBytes[mBit / 8] >> (7 - mBit % 8)) & 1;
        ++mBit;
        return true;
    }

    // first_mb_in_slice and slice_type fit in a few bytes of the payload.
    std::array<std::uint8_t, 16> mBytes{};
    std::size_t mCount = 0;
    std::size_t mBit = 0;
};

}  // namespace

bool ParseAVCPictureHeaders(const std::uint8_t* bytes, std::size_t length, AVCPictureHeaders& headers)
{
    headers = AVCPictureHeaders();
    if (!bytes || length < 4 || bytes[0] != 0 || bytes[1] != 0 || (bytes[2] != 1 && (bytes[2] != 0 || bytes[3] != 1)))
        return false;
    for (std::size_t p = 0; p + 3 < length; ++p) {
        if (bytes[p] != 0 || bytes[p + 1] != 0 || bytes[p + 2] != 1)
            continue;
        const std::size_t nal = p + 3;
        // forbidden_zero_bit must be 0.
        if (bytes[nal] & 0x80)
            return false;
        const std::uint8_t type = bytes[nal] & 0x1f;
        // Types 0 and 24 to 31 are unspecified: not H.264 as MXF carries it
        // (MPEG-2 video's start codes all fall there or set the forbidden bit).
        if (type == 0 || type >= 24)
            return false;
        if (type == kSequenceParameterSet) {
            headers.sequenceParameterSet = true;
        } else if (type == kSliceNonIDR || type == kSliceIDR) {
            SliceHeaderBits bits(bytes + nal + 1, length - nal - 1);
            std::uint32_t firstMacroblock = 0;
            std::uint32_t sliceType = 0;
            if (!bits.ReadUE(firstMacroblock) || !bits.ReadUE(sliceType) || sliceType > 9)
                return false;
            headers.idr = type == kSliceIDR;
            // slice_type 0 P, 1 B, 2 I, 3 SP, 4 SI; 5 to 9 the same for every
            // slice of the picture.
            switch (sliceType % 5) {
            case 0:
            case 3:
                headers.sliceKind = AVCPictureHeaders::kPredicted;
                break;
            case 1:
                headers.sliceKind = AVCPictureHeaders::kBidirectional;
                break;
            default:
                headers.sliceKind = AVCPictureHeaders::kIntra;
                break;
            }
            return true;
        }
        p = nal;
    }
    return false;
}

std::uint8_t IndexFlagsOfPicture(const AVCPictureHeaders& headers)
{
    std::uint8_t flags = headers.sequenceParameterSet ? 0x40 : 0;
    switch (headers.sliceKind) {
    case AVCPictureHeaders::kIntra:
        if (headers.sequenceParameterSet || headers.idr)
            flags |= 0x80;
        break;
    case AVCPictureHeaders::kPredicted:
        flags |= 0x20 | 0x02;
        break;
    case AVCPictureHeaders::kBidirectional:
        flags |= 0x20 | 0x10 | 0x03;
        break;
    default:
        break;
    }
    return flags;
}

}  // namespace Vexilo
