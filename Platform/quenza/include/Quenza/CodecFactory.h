#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "Quenza/DecompressorBase.h"
#include "Quenza/Export.h"

namespace Quenza {

// Four-character codec types, first character in the most significant byte.
constexpr std::uint32_t FourCC(const char (&text)[5])
{
    return (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16) |
           (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

inline constexpr std::uint32_t kCodecDNxHD = FourCC("dnhd");        // VC-3: DNxHD and DNxHR
inline constexpr std::uint32_t kCodecAVCIntra = FourCC("avci");     // H.264 intra (AVC-Intra, XAVC intra)
inline constexpr std::uint32_t kCodecMPEG2Intra = FourCC("mp2i");   // MPEG-2 I-frames, D-10 (IMX)
inline constexpr std::uint32_t kCodecJPEG2000 = FourCC("kaka");     // JPEG 2000 codestreams
inline constexpr std::uint32_t kCodecMPEG4Studio = FourCC("sstp");  // MPEG-4 Studio Profile

class QUENZA_API CodecFactory {
public:
    // A new decompressor for the codec type, or empty for a type the library
    // does not decode. Making one opens no codec yet.
    static std::shared_ptr<DecompressorBase> MakeDecompressor(std::uint32_t codecType);
    // The same, as the status form: 0 and a decompressor, or kStatusUnsupported
    // and an empty pointer.
    static std::int32_t MakeDecompressor(std::uint32_t codecType, std::shared_ptr<DecompressorBase>& out);

    // Whether MakeDecompressor serves the codec type.
    static bool IsSupportedCodec(std::uint32_t codecType);

    // Test hook: while set, MakeDecompressor asks the maker instead of making its
    // own decompressors (a maker answering empty simulates a factory failure).
    using Maker = std::function<std::shared_ptr<DecompressorBase>(std::uint32_t codecType)>;
    static void SetMakerForTesting(Maker maker);
};

}  // namespace Quenza
