#pragma once
#include <cstdint>

#include "Quenza/Export.h"

namespace Quenza {

// Where a decoder writes one picture: a host picture format (the values of
// hostsdk/PixelFormats.h), the size of the memory the caller holds, and either
// three planes (Y, Cb, Cr of a planar format) or one packed plane in planes[0].
// Rows run from top to bottom; rowBytes may exceed what a row needs.
struct PictureBuffer {
    std::uint32_t pixelFormat = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    std::int32_t rowBytes[3] = {0, 0, 0};
};

// A packed picture (one plane).
QUENZA_API PictureBuffer MakePackedPicture(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height,
                                           std::uint8_t* pixels, std::int32_t rowBytes);
// A planar picture (three planes).
QUENZA_API PictureBuffer MakePlanarPicture(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height,
                                           std::uint8_t* const planes[3], const std::int32_t rowBytes[3]);

// Whether the buffer can be written: a known picture format (not a compressed
// one), a size above 0 and, for every plane the format uses, memory and row
// bytes at least as wide as a row of that plane.
QUENZA_API bool IsUsablePicture(const PictureBuffer& picture);

}  // namespace Quenza
