#pragma once
#include <cstdint>

#include "MXF/SDK/DataIO/DataSink.h"
#include "MXF/SDK/Export.h"

namespace MXF {
namespace SDK {
namespace Utils {

// Smallest fill KLV: key and a one-byte length.
constexpr std::uint64_t kMinimumFillSize = 17;

// A fill KLV that takes exactly totalSize bytes, key and length included. berSize 0
// picks 4 bytes when they fit, else 1. Throws InvalidLength when totalSize is too
// small for a key and that BER length.
MXFSDK_API void writeFillKLV(DataIO::DataSink& sink, std::uint64_t totalSize, std::size_t berSize = 0);

// Pads with one fill KLV so that the next byte starts a cell of the KAG grid, counted
// from the sink's offset 0. Nothing is written when already aligned or kag <= 1; a
// gap too small for a fill KLV takes one more grid cell. Answers the bytes written.
MXFSDK_API std::uint64_t fillToKAG(DataIO::DataSink& sink, std::uint32_t kag);

}  // namespace Utils
}  // namespace SDK
}  // namespace MXF
