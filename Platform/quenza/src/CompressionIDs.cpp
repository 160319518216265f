// VC-3 compression IDs of SMPTE ST 2019-1: the fixed-size DNxHD IDs with their
// frame sizes, and the resolution-independent DNxHR IDs, whose frame size
// follows from the picture size (bytes per 16x16 macroblock, rounded to 4 KiB).
#include <cstdint>
#include <string>

#include "Quenza/CodecParams.h"

namespace Quenza {

namespace {

struct CompressionID {
    std::uint32_t id;
    const char16_t* name;
    std::uint32_t frameSize;  // bytes; 0 for the resolution-independent IDs
    // Resolution-independent IDs: bytes per macroblock as numerator / 255.
    std::uint32_t macroblockScale;
    std::uint8_t bitDepth;
    bool interlaced;
    bool rgb;
};

constexpr CompressionID kIDs[] = {
    {1235, u"1235", 917504, 0, 10, false, false},  // 1920x1080p 10-bit
    {1237, u"1237", 606208, 0, 8, false, false},   // 1920x1080p
    {1238, u"1238", 917504, 0, 8, false, false},   // 1920x1080p
    {1241, u"1241", 917504, 0, 10, true, false},   // 1920x1080i 10-bit
    {1242, u"1242", 606208, 0, 8, true, false},    // 1920x1080i
    {1243, u"1243", 917504, 0, 8, true, false},    // 1920x1080i
    {1244, u"1244", 606208, 0, 8, true, false},    // 1440x1080i
    {1250, u"1250", 458752, 0, 10, false, false},  // 1280x720p 10-bit
    {1251, u"1251", 458752, 0, 8, false, false},   // 1280x720p
    {1252, u"1252", 303104, 0, 8, false, false},   // 1280x720p
    {1253, u"1253", 188416, 0, 8, false, false},   // 1920x1080p
    {1256, u"1256", 1835008, 0, 10, false, true},  // 1920x1080p 4:4:4 RGB 10-bit
    {1258, u"1258", 212992, 0, 8, false, false},   // 960x720p
    {1259, u"1259", 417792, 0, 8, false, false},   // 1440x1080p
    {1260, u"1260", 835584, 0, 8, true, false},    // 1440x1080i
    {1270, u"444", 0, 57344, 12, false, true},     // DNxHR 444
    {1271, u"HQX", 0, 28672, 12, false, false},    // DNxHR HQX
    {1272, u"HQ", 0, 28672, 8, false, false},      // DNxHR HQ
    {1273, u"SQ", 0, 18944, 8, false, false},      // DNxHR SQ
    {1274, u"LB", 0, 5888, 8, false, false},       // DNxHR LB
};

const CompressionID* Find(std::uint32_t id)
{
    for (const CompressionID& c : kIDs)
        if (c.id == id)
            return &c;
    return nullptr;
}

}  // namespace

bool GetIsValidCompressionID(std::uint32_t compressionID) { return Find(compressionID) != nullptr; }

std::uint32_t GetCompressedFrameSizeFromCompressionID(std::uint32_t compressionID, std::uint32_t width,
                                                      std::uint32_t height)
{
    const CompressionID* c = Find(compressionID);
    if (!c)
        return 0;
    if (c->frameSize)
        return c->frameSize;
    if (width == 0 || height == 0 || width > 65535 || height > 65535)
        return 0;
    const std::uint64_t macroblocks = std::uint64_t((width + 15) / 16) * ((height + 15) / 16);
    std::uint64_t size = macroblocks * c->macroblockScale / 255;
    size = (size + 2048) / 4096 * 4096;
    return static_cast<std::uint32_t>(size < 8192 ? 8192 : size);
}

bool IsResolutionIndependant(std::uint32_t compressionID)
{
    const CompressionID* c = Find(compressionID);
    return c && c->frameSize == 0;
}

std::int32_t GetSignalStandardFromCompressionID(std::uint32_t compressionID)
{
    const CompressionID* c = Find(compressionID);
    return c ? (c->interlaced ? 1 : 2) : 0;
}

bool IsRGBFlavor(std::uint32_t compressionID)
{
    const CompressionID* c = Find(compressionID);
    return c && c->rgb;
}

std::uint32_t GetBitDepthFromCompressionID(std::uint32_t compressionID)
{
    const CompressionID* c = Find(compressionID);
    return c ? c->bitDepth : 0;
}

std::u16string GetCompressionIDName(std::uint32_t compressionID)
{
    const CompressionID* c = Find(compressionID);
    return c ? std::u16string(c->name) : std::u16string();
}

}  // namespace Quenza
