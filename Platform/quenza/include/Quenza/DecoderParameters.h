#pragma once

namespace Quenza {

// Names of the decoder parameters the decompressors read from the property list
// handed to their initialisation.
inline constexpr char kDecodeToFullRange[] = "DecoderParameter_DecodeToFullRange";     // bool
inline constexpr char kStreamSPSTableIndex[] = "DecoderParameter_StreamSPSTableIndex"; // int
inline constexpr char kDNxHDCompressionID[] = "DNxHDCompressionID";                     // int
inline constexpr char kDNxHDVideoBitrate[] = "DNxHDVideoBitrate";                       // int
inline constexpr char kJp2kBitDepth[] = "Jp2kBitDepth";                                 // int
inline constexpr char kJp2kComponentOrder[] = "Jp2kComponentOrder";                     // int
inline constexpr char kJp2kColorspace[] = "Jp2kColorspace";                             // int, 1 = CIE XYZ
inline constexpr char kJp2kFieldType[] = "Jp2kFieldType";                               // int
inline constexpr char kJp2kConvertFromPQ[] = "Jp2kConvertFromPQ";                       // bool

}  // namespace Quenza
