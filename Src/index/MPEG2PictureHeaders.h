#pragma once
#include <cstddef>
#include <cstdint>

namespace MXF {
namespace SDK {
namespace KLV {
class Packet;
}
}  // namespace SDK
}  // namespace MXF

namespace Vexilo {

// What the headers in front of one coded MPEG-2 picture say (ISO/IEC 13818-2):
// the sequence and GOP headers that open it, if any, and its picture header.
struct MPEG2PictureHeaders {
    enum CodingType : std::uint8_t { kUnknown = 0, kIntra = 1, kPredicted = 2, kBidirectional = 3 };

    bool sequenceHeader = false;
    bool gopHeader = false;
    bool closedGOP = false;
    bool brokenLink = false;
    std::uint16_t temporalReference = 0;
    std::uint8_t codingType = kUnknown;
};

// Bytes of a picture element read to find its picture header.
constexpr std::size_t kMPEG2PictureHeaderScan = 4096;

// Parses the start of a coded picture: true when its picture header lies in
// the bytes, before any slice; false for anything that does not begin with
// MPEG-2 video start codes.
bool ParseMPEG2PictureHeaders(const std::uint8_t* bytes, std::size_t length, MPEG2PictureHeaders& headers);

// The same over the first kMPEG2PictureHeaderScan bytes of a picture element's
// value; the value's read position is put back to its start. False also when
// the bytes cannot be read.
bool ReadMPEG2PictureHeaders(MXF::SDK::KLV::Packet& packet, MPEG2PictureHeaders& headers);

// Index entry flags of a picture as MXF writers set them: random access for a
// closed GOP's intra picture, sequence header, forward prediction for P and B
// pictures and backward prediction for B pictures.
std::uint8_t IndexFlagsOfPicture(const MPEG2PictureHeaders& headers);

}  // namespace Vexilo
