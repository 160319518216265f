#pragma once
#include <cstdint>
#include <string>

#include "Quenza/DecompressorBase.h"
#include "Quenza/Export.h"

namespace Quenza {

// Codec parameters of the DNxHD decompressor: the picture format, the VC-3
// compression ID and two further words passed through as given.
QUENZA_API CodecParams MakeDNxHDCodecParams(std::uint32_t pixelFormat, std::uint32_t compressionID,
                                            std::uint32_t version, std::uint32_t flags);
// Codec parameters of the intra decompressors ('avci', 'mp2i'): the cache
// importer identifier of the clip.
QUENZA_API CodecParams MakeMCIntraCodecParams(std::uint32_t cacheImporterID);

// VC-3 (SMPTE ST 2019) compression IDs.
// Whether the ID is one the library knows (1235 to 1274, as listed in ST 2019).
QUENZA_API bool GetIsValidCompressionID(std::uint32_t compressionID);
// Bytes of one compressed frame: the fixed size of the ID, or for the
// resolution-independent IDs (DNxHR) the size at width x height; 0 for an
// unknown ID or, for DNxHR, a zero size.
QUENZA_API std::uint32_t GetCompressedFrameSizeFromCompressionID(std::uint32_t compressionID, std::uint32_t width,
                                                                 std::uint32_t height);
// Whether the ID is resolution independent (DNxHR).
QUENZA_API bool IsResolutionIndependant(std::uint32_t compressionID);
// 1 interlaced, 2 progressive, 0 unknown ID.
QUENZA_API std::int32_t GetSignalStandardFromCompressionID(std::uint32_t compressionID);
// Whether the ID codes RGB 4:4:4 pictures.
QUENZA_API bool IsRGBFlavor(std::uint32_t compressionID);
// Sample bit depth of the ID (8, 10 or 12); 0 unknown.
QUENZA_API std::uint32_t GetBitDepthFromCompressionID(std::uint32_t compressionID);
// Short name ("1253", "HQX", ...); empty for an unknown ID.
QUENZA_API std::u16string GetCompressionIDName(std::uint32_t compressionID);

}  // namespace Quenza
