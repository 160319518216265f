#pragma once
#include <cstdint>

namespace hostsdk {

// The host's picture formats. Every format the plug-in names has one row here
// and one meaning. The numeric values are the host's own, not the characters
// of the name: the host classes a format by its bits (see IsPlanarFormat and
// IsPackedFormat), and every decoder path relies on that class.
//
// Layouts (rows from top to bottom, no padding beyond the row bytes):
// - "yv17", "yvi7": three planes Y, Cb, Cr, 8 bits, 4:2:0 (chroma planes half
//   width and half height, rounded up); "yvi7" marks interlaced content.
// - "yuy2", "yuy3": packed Y0 Cb Y1 Cr, 8 bits, 4:2:2.
// - "uyv7": packed Cb Y0 Cr Y1, 8 bits, 4:2:2.
// - "v211": packed Cb Y0 Cr Y1, 4:2:2, each sample a 16-bit little-endian word
//   holding a 10-bit value in its low bits.
// - "RGB1": packed R G B, each a 16-bit little-endian word holding a 10-bit
//   value in its low bits.
// - "bgrx", "bgra": packed B G R X/A, 8 bits.
// - "BGrx", "BGra": packed B G R X/A, "Xrgb": packed X R G B; each component a
//   16-bit little-endian word holding the decoder's value as coded (up to 16
//   bits), so deep JPEG 2000 stays exact.
// - "dvn*", "dvp*": compressed DV frames (NTSC and PAL), bytes as stored.
enum class PixelFormatClass : std::uint8_t { Planar, Packed, Compressed };

struct PixelFormatRow {
    char name[5];
    std::uint32_t value;
    PixelFormatClass kind;
    std::uint8_t bitsPerComponent;  // significant bits of one sample
    std::uint8_t bytesPerComponent; // storage of one sample
    std::uint8_t components;        // per pixel for packed formats; planes for planar ones
    std::uint8_t chromaShiftX;      // log2 of the horizontal chroma subsampling
    std::uint8_t chromaShiftY;      // log2 of the vertical chroma subsampling
    bool rgb;
};

// Planar: bit 0 set, top byte 0x09 or 0x0A, bits 0x30 both set.
// Packed: bits 0x30 equal to 0x10.
inline constexpr PixelFormatRow kPixelFormats[] = {
    {"yv17", 0x09000131u, PixelFormatClass::Planar, 8, 1, 3, 1, 1, false},
    {"yvi7", 0x09000231u, PixelFormatClass::Planar, 8, 1, 3, 1, 1, false},
    {"yuy2", 0x01000110u, PixelFormatClass::Packed, 8, 1, 2, 1, 0, false},
    {"yuy3", 0x01000210u, PixelFormatClass::Packed, 8, 1, 2, 1, 0, false},
    {"uyv7", 0x01000310u, PixelFormatClass::Packed, 8, 1, 2, 1, 0, false},
    {"v211", 0x02000110u, PixelFormatClass::Packed, 10, 2, 2, 1, 0, false},
    {"RGB1", 0x03000110u, PixelFormatClass::Packed, 10, 2, 3, 0, 0, true},
    {"bgrx", 0x04000110u, PixelFormatClass::Packed, 8, 1, 4, 0, 0, true},
    {"bgra", 0x04000210u, PixelFormatClass::Packed, 8, 1, 4, 0, 0, true},
    {"BGrx", 0x05000110u, PixelFormatClass::Packed, 16, 2, 4, 0, 0, true},
    {"BGra", 0x05000210u, PixelFormatClass::Packed, 16, 2, 4, 0, 0, true},
    {"Xrgb", 0x05000310u, PixelFormatClass::Packed, 16, 2, 4, 0, 0, true},
    {"dvn*", 0x06000100u, PixelFormatClass::Compressed, 8, 1, 0, 0, 0, false},
    {"dvp*", 0x06000200u, PixelFormatClass::Compressed, 8, 1, 0, 0, 0, false},
};

constexpr bool SameName(const char* a, const char* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

// The row of a format by its name; null for a name the host does not know.
constexpr const PixelFormatRow* FindPixelFormat(const char* name)
{
    for (const PixelFormatRow& row : kPixelFormats)
        if (SameName(row.name, name))
            return &row;
    return nullptr;
}

// The row of a format by its value; null for a value the host does not know.
constexpr const PixelFormatRow* FindPixelFormat(std::uint32_t value)
{
    for (const PixelFormatRow& row : kPixelFormats)
        if (row.value == value)
            return &row;
    return nullptr;
}

// The value of a named format; a name without a row is a build error where the
// call is evaluated at compile time.
// (A loop over the rows rather than FindPixelFormat: comparing a pointer into
// the table with null is not a constant expression under GCC's
// -fsanitize=undefined.)
constexpr std::uint32_t PixelFormat(const char (&name)[5])
{
    for (const PixelFormatRow& row : kPixelFormats)
        if (SameName(row.name, name))
            return row.value;
    throw "unknown pixel format";
}

constexpr bool IsPlanarFormat(std::uint32_t value)
{
    const std::uint32_t top = value >> 24;
    return (value & 1u) != 0 && (top == 0x09 || top == 0x0A) && (value & 0x30u) == 0x30u;
}

constexpr bool IsPackedFormat(std::uint32_t value) { return (value & 0x30u) == 0x10u; }

static_assert(IsPlanarFormat(PixelFormat("yv17")) && IsPlanarFormat(PixelFormat("yvi7")));
static_assert(IsPackedFormat(PixelFormat("v211")) && IsPackedFormat(PixelFormat("uyv7")) &&
              IsPackedFormat(PixelFormat("BGra")) && !IsPlanarFormat(PixelFormat("bgra")));

}  // namespace hostsdk
