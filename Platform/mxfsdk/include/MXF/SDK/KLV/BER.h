#pragma once
#include <cstddef>
#include <cstdint>

#include "MXF/SDK/Export.h"

namespace MXF {
namespace SDK {
namespace KLV {

// BER lengths as MXF uses them: the short form (one byte below 0x80) and the long
// form 0x8n followed by n big-endian bytes, n from 1 to 8.
namespace BER {

constexpr std::size_t kMaxSize = 9;

// Decodes the length at `bytes`. Answers the number of bytes it occupies, or 0 when
// `available` does not hold all of it yet. Throws Exceptions::InvalidFormat for the
// indefinite form 0x80 (not allowed in MXF) and Exceptions::InvalidLength for a long
// form of more than 8 bytes.
MXFSDK_API std::size_t decode(const std::uint8_t* bytes, std::size_t available, std::uint64_t& length);

// Writes `length` into `out` (room for kMaxSize bytes) and answers the size used.
// `size` 0 takes the shortest form; 1 to 9 forces that many bytes (1 only for
// lengths below 0x80). Throws Exceptions::InvalidLength when it does not fit.
MXFSDK_API std::size_t encode(std::uint64_t length, std::uint8_t* out, std::size_t size = 0);

}  // namespace BER
}  // namespace KLV
}  // namespace SDK
}  // namespace MXF
