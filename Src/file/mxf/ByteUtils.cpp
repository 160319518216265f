/*
 * Stateless helpers on raw bytes: one recognises the opening of an H.264 picture, the other lays
 * out packed rows at a given stride.
 */
#include "file/mxf/ByteUtils.h"

#include <cstring>

namespace Vexilo {

bool IsAUDFollowedBySPS(const std::uint8_t* bytes)
{
    static constexpr std::uint8_t kDelimiterThenStartCode[10] = {0x00, 0x00, 0x00, 0x01, 0x09,
                                                                  0x10, 0x00, 0x00, 0x00, 0x01};
    constexpr std::uint8_t kSequenceParameterSet = 7;
    // The low five bits hold the NAL unit type, so 0x67 and 0x27 both give 7.
    return bytes && std::memcmp(bytes, kDelimiterThenStartCode, sizeof kDelimiterThenStartCode) == 0 &&
           (bytes[10] & 0x1f) == kSequenceParameterSet;
}

void CopyPlane(const std::uint8_t* source, std::uint8_t* destination, std::uint32_t rowBytes,
               std::uint32_t destinationStride, std::uint32_t rows)
{
    if (!source || !destination || rowBytes == 0 || destinationStride == 0 || rows == 0)
        return;
    // Offsets are widened before multiplying, since 70000 * 70000 overflows 32 bits. A stride
    // below rowBytes would make rows overwrite each other.
    for (std::uint32_t row = 0; row < rows; ++row)
        std::memcpy(destination + static_cast<std::size_t>(row) * destinationStride,
                    source + static_cast<std::size_t>(row) * rowBytes, rowBytes);
}

}  // namespace Vexilo
