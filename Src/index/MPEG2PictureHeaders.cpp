/*
 * Walks the start codes at the front of a coded MPEG-2 picture, gathers what its sequence, GOP and
 * picture headers say, and turns that into index entry flags. ReadMPEG2PictureHeaders fetches the
 * bytes from a packet and hands them to the parser; IndexFlagsOfPicture works on the filled
 * result. Parsing succeeds only at a valid picture header, so after a false return the headers may
 * be partly filled.
 */
#include "index/MPEG2PictureHeaders.h"

#include <algorithm>
#include <vector>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/Packet.h"

namespace Vexilo {
namespace {

constexpr std::uint8_t kPictureStart = 0x00;
constexpr std::uint8_t kLastSliceStart = 0xAF;
constexpr std::uint8_t kSequenceHeader = 0xB3;
constexpr std::uint8_t kGroupStart = 0xB8;

constexpr std::uint8_t kRandomAccess = 0x80;
constexpr std::uint8_t kSequenceHeaderFlag = 0x40;
constexpr std::uint8_t kForwardPrediction = 0x20;
constexpr std::uint8_t kBackwardPrediction = 0x10;

}  // namespace

bool ParseMPEG2PictureHeaders(const std::uint8_t* bytes, std::size_t length, MPEG2PictureHeaders& headers)
{
    headers = MPEG2PictureHeaders();
    if (!bytes || length < 4 || bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 1)
        return false;
    for (std::size_t p = 0; p + 4 <= length; ++p) {
        if (bytes[p] != 0 || bytes[p + 1] != 0 || bytes[p + 2] != 1)
            continue;
        const std::uint8_t code = bytes[p + 3];
        if (code == kSequenceHeader) {
            headers.sequenceHeader = true;
        } else if (code == kGroupStart) {
            // time_code (25 bits), closed_gop, broken_link.
            if (p + 8 > length)
                return false;
            headers.gopHeader = true;
            // The 25 bits of time_code fill bytes p + 4 to p + 6 and the top bit of p + 7, which
            // leaves closed_gop at 0x40.
            headers.closedGOP = (bytes[p + 7] & 0x40) != 0;
            headers.brokenLink = (bytes[p + 7] & 0x20) != 0;
        } else if (code == kPictureStart) {
            // temporal_reference (10 bits), picture_coding_type (3 bits).
            if (p + 6 > length)
                return false;
            // Bytes 0x01 0x50 give temporal reference (1 << 2) | 1 = 5 and coding type 2, a
            // predicted picture.
            headers.temporalReference = static_cast<std::uint16_t>((bytes[p + 4] << 2) | (bytes[p + 5] >> 6));
            const std::uint8_t type = (bytes[p + 5] >> 3) & 0x07;
            if (type < MPEG2PictureHeaders::kIntra || type > MPEG2PictureHeaders::kBidirectional)
                return false;
            headers.codingType = type;
            return true;
        } else if (code <= kLastSliceStart) {
            // A slice before any picture header: not the start of a picture.
            return false;
        }
        // Together with the loop's increment this steps over the four-byte start code; header
        // contents are then scanned byte by byte.
        p += 3;
    }
    return false;
}

bool ReadMPEG2PictureHeaders(MXF::SDK::KLV::Packet& packet, MPEG2PictureHeaders& headers)
{
    headers = MPEG2PictureHeaders();
    MXF::SDK::KLV::Value& value = packet.value();
    const std::uint64_t count = std::min<std::uint64_t>(value.availableLength(), kMPEG2PictureHeaderScan);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    try {
        value.setPosition(0);
        const std::uint64_t read = value.read(bytes.data(), count);
        value.setPosition(0);
        // A short read is parsed only as far as it got, not into the buffer's zero-filled rest.
        return ParseMPEG2PictureHeaders(bytes.data(), static_cast<std::size_t>(read), headers);
    } catch (const MXF::SDK::Exceptions::BaseException&) {
        // Bytes that cannot be read hold no picture header.
        value.setPosition(0);
        return false;
    }
}

std::uint8_t IndexFlagsOfPicture(const MPEG2PictureHeaders& headers)
{
    std::uint8_t flags = headers.sequenceHeader ? kSequenceHeaderFlag : 0;
    switch (headers.codingType) {
    case MPEG2PictureHeaders::kIntra:
        // An intra picture behind an open GOP header gets no random access flag; one without a GOP
        // header does. With a sequence header and a closed GOP the result is 0xC0.
        if (headers.closedGOP || !headers.gopHeader)
            flags |= kRandomAccess;
        break;
    case MPEG2PictureHeaders::kPredicted:
        flags |= kForwardPrediction | 0x02;
        break;
    case MPEG2PictureHeaders::kBidirectional:
        flags |= kForwardPrediction | kBackwardPrediction | 0x03;
        break;
    default:
        break;
    }
    return flags;
}

}  // namespace Vexilo
