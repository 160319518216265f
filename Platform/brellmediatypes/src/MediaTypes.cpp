/*
 * Answers which pixel formats are known, which have a single frame size, and how many bytes a
 * frame takes. A catalogue built on first use joins the host's format table with the fixed DV
 * sizes, and lookups return pointers into it. PixelFormatSize answers fixed formats from that
 * record and goes back to the host's table for the component layout of the others.
 */
#include "brellmediatypes/MediaTypes.h"

#include <iterator>
#include <limits>

#include "hostsdk/PixelFormats.h"

namespace brellmediatypes {

namespace {

using hostsdk::PixelFormat;

// DV frames: DIF sequences of 12000 bytes, ten per channel at 525/60 and twelve
// at 625/50, with one channel at 25 Mb/s, two at 50 Mb/s and 100 Mb/s 720p, and
// four at 100 Mb/s 1080i.
constexpr PixelFormatProperties kFixedSizeFormats[] = {
    {PixelFormat("dvn2"), true, 720, 480, 120000},
    {PixelFormat("dvn5"), true, 720, 480, 240000},
    {PixelFormat("dvn1"), true, 1280, 1080, 480000},
    {PixelFormat("dvn7"), true, 960, 720, 240000},
    {PixelFormat("dvp2"), true, 720, 576, 144000},
    {PixelFormat("dvp5"), true, 720, 576, 288000},
    {PixelFormat("dvp1"), true, 1440, 1080, 576000},
    {PixelFormat("dvp7"), true, 960, 720, 288000},
};

// One properties record per row of the host's table, made once.
struct Catalogue {
    PixelFormatProperties rows[std::size(hostsdk::kPixelFormats)];
    Catalogue()
    {
        for (std::size_t i = 0; i < std::size(hostsdk::kPixelFormats); ++i) {
            rows[i].format = hostsdk::kPixelFormats[i].value;
            // A match replaces the whole row; a format without one keeps the defaults, with
            // fixedSize false.
            for (const PixelFormatProperties& fixed : kFixedSizeFormats)
                if (fixed.format == rows[i].format)
                    rows[i] = fixed;
        }
    }
};

const Catalogue& TheCatalogue()
{
    // Static and const, so the pointers handed out by the lookup stay valid, and unchanged, until
    // static destruction.
    static const Catalogue catalogue;
    return catalogue;
}

}  // namespace

const PixelFormatProperties* LookupPropertiesForName(std::uint32_t pixelFormat)
{
    for (const PixelFormatProperties& row : TheCatalogue().rows)
        if (row.format == pixelFormat)
            return &row;
    return nullptr;
}

bool FixedSizedFormatDimensions(const PixelFormatProperties* properties, std::uint32_t& width, std::uint32_t& height)
{
    if (!properties || !properties->fixedSize)
        return false;
    width = properties->fixedWidth;
    height = properties->fixedHeight;
    return true;
}

std::uint64_t PixelFormatSize(const PixelFormatProperties* properties, std::uint32_t width, std::uint32_t height)
{
    if (!properties)
        return 0;
    if (properties->fixedSize)
        return width == properties->fixedWidth && height == properties->fixedHeight ? properties->fixedFrameBytes : 0;
    const hostsdk::PixelFormatRow* row = hostsdk::FindPixelFormat(properties->format);
    if (!row)
        return 0;
    // Widened first, because 65536 x 65536 would wrap to 0 in 32 bits. The limit below is tested
    // by division, as the product itself could overflow, and a zero height is excluded before
    // dividing.
    const std::uint64_t w = width;
    const std::uint64_t h = height;
    // Eight bytes a pixel is the most any format takes.
    if (h != 0 && w > std::numeric_limits<std::uint64_t>::max() / 8 / h)
        return 0;
    if (row->kind == hostsdk::PixelFormatClass::Packed)
        return w * h * row->components * row->bytesPerComponent;
    if (row->kind == hostsdk::PixelFormatClass::Planar) {
        // Chroma sizes round up so that odd edges keep a sample: a width of 5 with shift 1 gives
        // (5 + 1) >> 1 = 3. At 1920x1080 with both shifts 1 and one byte per component, the frame
        // takes 2073600 + 2 * 960 * 540 = 3110400 bytes.
        const std::uint64_t cw = (w + (1u << row->chromaShiftX) - 1) >> row->chromaShiftX;
        const std::uint64_t ch = (h + (1u << row->chromaShiftY) - 1) >> row->chromaShiftY;
        return (w * h + 2 * cw * ch) * row->bytesPerComponent;
    }
    return 0;
}

}  // namespace brellmediatypes
