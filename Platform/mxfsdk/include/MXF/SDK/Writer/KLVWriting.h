#pragma once
#include <cstdint>
#include <vector>

#include "MXF/SDK/Writer/ByteWriter.h"

namespace MXF {
namespace SDK {
namespace Writer {

// Keys of the structures the writer emits beyond those of KLV::Keys.
namespace Keys {
// A header-metadata set key: 06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.<b14>.<b15>.
MXFSDK_API Key metadataSet(std::uint8_t byte14, std::uint8_t byte15 = 0);
}  // namespace Keys

// Key and length of a KLV whose value follows.
MXFSDK_API void writeKL(ByteWriter& out, const Key& key, std::uint64_t valueLength, unsigned berSize = 0);
MXFSDK_API void writeKLV(ByteWriter& out, const Key& key, const std::vector<std::uint8_t>& value,
                         unsigned berSize = 0);

// A fill KLV that takes exactly totalSize bytes (key and length included). berSize 0
// picks 4 bytes when it fits. Throws InvalidLength when totalSize is too small for a
// key and that BER length.
MXFSDK_API void writeFillKLV(ByteWriter& out, std::uint64_t totalSize, unsigned berSize = 0);

// Smallest fill KLV, key and one-byte length.
constexpr std::uint64_t kMinimumFillSize = 17;

// Pads with one fill KLV so that the next byte starts a new KAG grid cell, counted
// from byte 0 of the buffer. Nothing is written when already aligned or kag <= 1;
// when the gap is too small for a fill KLV, one more grid cell is used.
// Answers the bytes written.
MXFSDK_API std::uint64_t fillToKAG(ByteWriter& out, std::uint32_t kag);

}  // namespace Writer
}  // namespace SDK
}  // namespace MXF
