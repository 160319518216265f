#pragma once
#include <cstdint>

#include "brellmediatypes/Export.h"

namespace brellmediatypes {

// A frame rate as frames per seconds, numerator over denominator.
struct FrameRate {
    std::int32_t numerator = 0;
    std::int32_t denominator = 1;
    constexpr bool operator==(const FrameRate& other) const
    {
        return numerator == other.numerator && denominator == other.denominator;
    }
    constexpr bool operator!=(const FrameRate& other) const { return !(*this == other); }
};

inline constexpr FrameRate kFrameRate_Zero{0, 1};
inline constexpr FrameRate kFrameRate_23976{24000, 1001};
inline constexpr FrameRate kFrameRate_VideoPAL{25, 1};
inline constexpr FrameRate kFrameRate_VideoNTSC{30000, 1001};

// The width of a pixel over its height.
struct PixelAspectRatio {
    std::int32_t numerator = 1;
    std::int32_t denominator = 1;
    constexpr bool operator==(const PixelAspectRatio& other) const
    {
        return numerator == other.numerator && denominator == other.denominator;
    }
};

// The host's pixel shapes of the DV and HD rasters: 4:3 and 16:9 pictures of
// 720 samples at 525 and 625 lines (as ITU-R BT.601 samples them),
// 1280-sample 1080-line DVCPRO HD shown 3:2 wider, and the 1440- and
// 960-sample HD rasters shown 4:3 wider.
inline constexpr PixelAspectRatio kPixelAspectRatio_Square{1, 1};
inline constexpr PixelAspectRatio kPixelAspectRatio_DVNTSC{8, 9};
inline constexpr PixelAspectRatio kPixelAspectRatio_DVNTSCWide{32, 27};
inline constexpr PixelAspectRatio kPixelAspectRatio_DVPAL{16, 15};
inline constexpr PixelAspectRatio kPixelAspectRatio_DVPALWide{64, 45};
inline constexpr PixelAspectRatio kPixelAspectRatio_DVCProHD{3, 2};
inline constexpr PixelAspectRatio kPixelAspectRatio_HDAnamorphic1080{4, 3};

// What the library knows of one of the host's pixel formats.
struct PixelFormatProperties {
    std::uint32_t format = 0;
    // Formats whose frames all have one size and one byte count (DV).
    bool fixedSize = false;
    std::uint32_t fixedWidth = 0;
    std::uint32_t fixedHeight = 0;
    std::uint64_t fixedFrameBytes = 0;
};

// The properties of a pixel format by its value; null for a format the host
// does not know.
BRELLMEDIATYPES_API const PixelFormatProperties* LookupPropertiesForName(std::uint32_t pixelFormat);

// The one frame size of a fixed-size format; false, leaving WIDTH and HEIGHT
// alone, for null properties or a format whose frames may have any size.
BRELLMEDIATYPES_API bool FixedSizedFormatDimensions(const PixelFormatProperties* properties, std::uint32_t& width,
                                                   std::uint32_t& height);

// Bytes of one frame of WIDTH x HEIGHT in the format: the fixed byte count of a
// fixed-size format at its own size, rows without padding for the packed and
// planar formats; 0 for null properties, any other size of a fixed-size
// format, and a frame whose size does not fit 64 bits.
BRELLMEDIATYPES_API std::uint64_t PixelFormatSize(const PixelFormatProperties* properties, std::uint32_t width,
                                                  std::uint32_t height);

}  // namespace brellmediatypes
