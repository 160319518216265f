/*
 * Turns the bytes of one ancillary-data element into a list of packets and picks the caption
 * packet out of it. ParseANCPackets copies the payloads, so its list does not depend on the input
 * buffer afterwards. The caption test looks at the line number and the first two payload bytes.
 */
#include "index/ANCPackets.h"

namespace Vexilo {
namespace {

constexpr std::size_t kCountBytes = 2;
constexpr std::size_t kPacketHeaderBytes = 14;
// A count, one packet header and an array of at least one 4-byte word.
constexpr std::size_t kSmallestElement = kCountBytes + kPacketHeaderBytes + 4;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
std::uint32_t U32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

bool ParseANCPackets(const std::uint8_t* data, std::size_t size, std::vector<ANCPacket>& packets)
{
    packets.clear();
    if (!data || size < kSmallestElement)
        return false;
    const std::uint16_t count = U16(data);
    std::size_t at = kCountBytes;
    for (std::uint16_t n = 0; n < count; ++n) {
        // The subtraction cannot wrap: at starts at 2 with size at least 20, and moves only over
        // bytes already checked.
        if (size - at < kPacketHeaderBytes)
            break;
        const std::uint8_t* header = data + at;
        const std::uint32_t elements = U32(header + 6);
        const std::uint32_t elementSize = U32(header + 10);
        at += kPacketHeaderBytes;
        // An array of elements without size has no extent to step over.
        if (elements != 0 && elementSize == 0)
            break;
        // Multiplied in 64 bits, since two 32-bit factors can exceed 32 bits and a wrapped product
        // could pass the check below.
        const std::uint64_t arrayBytes = std::uint64_t(elements) * elementSize;
        if (arrayBytes > size - at)
            break;
        ANCPacket packet;
        packet.mLineNumber = U16(header);
        packet.mWrappingType = header[2];
        packet.mSampleCoding = header[3];
        packet.mSampleCount = U16(header + 4);
        // With 3 elements of 4 bytes, a sample count of 10 keeps 10 bytes and one of 20 keeps 12;
        // at moves on by 12 either way.
        const std::size_t kept = packet.mSampleCount < arrayBytes ? packet.mSampleCount : static_cast<std::size_t>(arrayBytes);
        packet.mPayload.assign(data + at, data + at + kept);
        packets.push_back(std::move(packet));
        at += static_cast<std::size_t>(arrayBytes);
    }
    return !packets.empty();
}

bool HasDidSdid(const std::uint8_t* data, std::size_t size, std::uint8_t did, std::uint8_t sdid)
{
    return data && size >= 2 && data[0] == did && data[1] == sdid;
}

bool IsCaptionPacket(const ANCPacket& packet)
{
    return (packet.mLineNumber == 9 || packet.mLineNumber == 10) &&
           HasDidSdid(packet.mPayload.data(), packet.mPayload.size(), kCaptionDID, kCaptionSDID);
}

const ANCPacket* FindCaptionPacket(const std::vector<ANCPacket>& packets)
{
    // The result points into the caller's vector and is valid only while that is unchanged.
    for (const ANCPacket& packet : packets)
        if (IsCaptionPacket(packet))
            return &packet;
    return nullptr;
}

}  // namespace Vexilo
