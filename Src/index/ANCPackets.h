#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vexilo {

// One packet of a SMPTE 436M ancillary-data element: where it came from in the
// picture, how its samples are coded, and the payload bytes its sample count
// covers (never more than its payload array holds).
struct ANCPacket {
    std::uint16_t mLineNumber = 0;
    std::uint8_t mWrappingType = 0;
    std::uint8_t mSampleCoding = 0;
    std::uint16_t mSampleCount = 0;
    std::vector<std::uint8_t> mPayload;
};

// DID and SDID of a CEA-708 caption distribution packet.
constexpr std::uint8_t kCaptionDID = 0x61;
constexpr std::uint8_t kCaptionSDID = 0x01;

// Reads the packets of one element (big-endian): a 16-bit packet count, then per
// packet a 14-byte header (line, wrapping type, sample coding, sample count,
// array element count, array element size) and its payload array. Every length
// is checked against the bytes given: parsing stops cleanly, keeping the packets
// read so far, at a header or an array that would pass the end of the data and
// at an array of elements of size 0; a packet count beyond what the data can
// hold only ends with the data. Data of fewer than 20 bytes holds no packet.
// True when at least one packet was read.
bool ParseANCPackets(const std::uint8_t* data, std::size_t size, std::vector<ANCPacket>& packets);

// At least two bytes, the first two DID and SDID.
bool HasDidSdid(const std::uint8_t* data, std::size_t size, std::uint8_t did, std::uint8_t sdid);
// A CEA-708 caption distribution packet on line 9 or 10.
bool IsCaptionPacket(const ANCPacket& packet);
// The first caption packet of a list; null when there is none.
const ANCPacket* FindCaptionPacket(const std::vector<ANCPacket>& packets);

}  // namespace Vexilo
