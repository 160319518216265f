#pragma once
#include <cstdint>

// VC-3 compression IDs of SMPTE ST 2019-1: the fixed-size DNxHD IDs with their
// frame sizes, and the resolution-independent DNxHR IDs, whose frame size
// follows from the picture size (bytes per 16x16 macroblock, rounded to 4 KiB).
// The table is header-only so that code which only describes files can read it
// without loading the codec library; the library's exported VC-3 functions
// (CodecParams.h) answer from the same rows.
namespace Quenza {
namespace VC3 {

struct CompressionIDRow {
    std::uint32_t id;
    const char16_t* name;
    std::uint32_t frameSize;  // bytes; 0 for the resolution-independent IDs
    // Resolution-independent IDs: bytes per macroblock as numerator / 255.
    std::uint32_t macroblockScale;
    std::uint8_t bitDepth;
    bool interlaced;
    bool rgb;
};

inline constexpr CompressionIDRow kCompressionIDs[] = {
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

// The row of an ID, null for an ID the table does not know.
constexpr const CompressionIDRow* FindCompressionID(std::uint32_t id)
{
    for (const CompressionIDRow& row : kCompressionIDs)
        if (row.id == id)
            return &row;
    return nullptr;
}

// Bytes of one compressed frame: the fixed size of the ID, or for the
// resolution-independent IDs the size at width x height; 0 for an unknown ID
// or, for DNxHR, a size of 0 or above 65535.
constexpr std::uint32_t CompressedFrameSize(std::uint32_t id, std::uint32_t width, std::uint32_t height)
{
    const CompressionIDRow* c = FindCompressionID(id);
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

constexpr bool IsResolutionIndependent(std::uint32_t id)
{
    const CompressionIDRow* c = FindCompressionID(id);
    return c && c->frameSize == 0;
}

// 1 interlaced, 2 progressive, 0 unknown ID.
constexpr std::int32_t SignalStandard(std::uint32_t id)
{
    const CompressionIDRow* c = FindCompressionID(id);
    return c ? (c->interlaced ? 1 : 2) : 0;
}

constexpr bool IsRGB(std::uint32_t id)
{
    const CompressionIDRow* c = FindCompressionID(id);
    return c && c->rgb;
}

}  // namespace VC3
}  // namespace Quenza
