#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VexiloHost {

// A picture in one of libav's planar layouts, planes one after the other and
// rows without padding: the bytes ffmpeg's framemd5 of rawvideo hashes.
struct PlanarPicture {
    struct Plane {
        std::vector<std::uint8_t> bytes;
        std::int32_t rowBytes = 0;  // bytes of one row (no padding)
        std::int32_t rows = 0;
    };
    std::string pixelFormat;  // libav's name, e.g. "yuv420p"
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<Plane> planes;

    bool HasAlpha() const { return pixelFormat.compare(0, 5, "gbrap") == 0 || pixelFormat.compare(0, 6, "yuva4") == 0; }
};

}  // namespace VexiloHost
