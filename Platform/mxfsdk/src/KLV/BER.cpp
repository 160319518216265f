/*
 * Reads and writes BER lengths. Values below 80 hex take one byte; others take a first byte of 80
 * plus a count, followed by that many big-endian bytes.
 */
#include "MXF/SDK/KLV/BER.h"

#include "MXF/SDK/Exceptions/Exceptions.h"

namespace MXF {
namespace SDK {
namespace KLV {
namespace BER {

// Returns the number of bytes used, or 0 if more input is needed, in which case length is
// untouched. The bytes 83 00 01 2C give 300 and return 4.
std::size_t decode(const std::uint8_t* bytes, std::size_t available, std::uint64_t& length)
{
    if (available == 0)
        return 0;
    const std::uint8_t first = bytes[0];
    if (first < 0x80) {
        length = first;
        return 1;
    }
    const std::size_t n = first & 0x7F;
    if (n == 0)
        throw Exceptions::InvalidFormat("indefinite BER length", __FILE__, __LINE__);
    if (n > 8)
        throw Exceptions::InvalidLength("BER length of more than 8 bytes", __FILE__, __LINE__);
    if (available < n + 1)
        return 0;
    std::uint64_t v = 0;
    for (std::size_t i = 1; i <= n; ++i)
        v = (v << 8) | bytes[i];
    length = v;
    return n + 1;
}

// A size of 0 asks for the shortest form. A larger size pads with leading zeros, so 5 in 4 bytes
// becomes 83 00 00 05.
std::size_t encode(std::uint64_t length, std::uint8_t* out, std::size_t size)
{
    std::size_t needed = 1;
    if (length >= 0x80) {
        std::size_t bytes = 1;
        // The limit of 8 also avoids a shift by 64, which is undefined for a 64-bit value.
        while (bytes < 8 && (length >> (8 * bytes)) != 0)
            ++bytes;
        needed = bytes + 1;
    }
    if (size == 0)
        size = needed;
    if (size < needed || size > kMaxSize)
        throw Exceptions::InvalidLength("BER length does not fit the requested size", __FILE__, __LINE__);
    if (size == 1) {
        out[0] = static_cast<std::uint8_t>(length);
        return 1;
    }
    out[0] = static_cast<std::uint8_t>(0x80 | (size - 1));
    for (std::size_t i = 1; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(length >> (8 * (size - 1 - i)));
    return size;
}

}  // namespace BER
}  // namespace KLV
}  // namespace SDK
}  // namespace MXF
