// The exported VC-3 compression-ID functions over the rows of CompressionIDTable.h.
#include <cstdint>
#include <string>

#include "Quenza/CodecParams.h"
#include "Quenza/CompressionIDTable.h"

namespace Quenza {

// Answers queries about a VC-3 compression ID through the VC3 table functions and keeps no state.
// Frame size, signal standard, RGB and resolution independence come back from there unchanged.
// Validity, bit depth and name rest on a row lookup, where a null row marks an unknown ID.
bool GetIsValidCompressionID(std::uint32_t compressionID) { return VC3::FindCompressionID(compressionID) != nullptr; }

std::uint32_t GetCompressedFrameSizeFromCompressionID(std::uint32_t compressionID, std::uint32_t width,
                                                      std::uint32_t height)
{
    return VC3::CompressedFrameSize(compressionID, width, height);
}

bool IsResolutionIndependant(std::uint32_t compressionID) { return VC3::IsResolutionIndependent(compressionID); }

std::int32_t GetSignalStandardFromCompressionID(std::uint32_t compressionID)
{
    return VC3::SignalStandard(compressionID);
}

bool IsRGBFlavor(std::uint32_t compressionID) { return VC3::IsRGB(compressionID); }

std::uint32_t GetBitDepthFromCompressionID(std::uint32_t compressionID)
{
    const VC3::CompressionIDRow* c = VC3::FindCompressionID(compressionID);
    // An unknown ID gives 0, so rule that out before computing with the depth.
    return c ? c->bitDepth : 0;
}

std::u16string GetCompressionIDName(std::uint32_t compressionID)
{
    const VC3::CompressionIDRow* c = VC3::FindCompressionID(compressionID);
    // The caller gets its own copy of the name, empty for an unknown ID.
    return c ? std::u16string(c->name) : std::u16string();
}

}  // namespace Quenza
