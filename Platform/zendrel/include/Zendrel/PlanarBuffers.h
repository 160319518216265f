#pragma once
#include <cstddef>
#include <cstdint>

#include "Zendrel/Export.h"

// The planes of a planar picture in one block of memory: the first plane
// (luma) of HEIGHT rows of ROWBYTES, then each chroma plane with its rows of
// ROWBYTES shifted down by the format's horizontal subsampling and its height
// by the vertical one (rounded up). So a picture's planes follow from its
// first byte, its row bytes and its height.
struct ZDR_PlanarBuffers {
    std::int32_t count;  // planes (3 for the host's planar formats)
    void* planes[4];
    std::int32_t rowBytes[4];
    std::int32_t width[4];   // samples per row
    std::int32_t height[4];  // rows
};

// The planes of a planar picture starting at PIXELS. Answers 0, or -1 when the
// format is not planar, a size is not positive, or ROWBYTES is too small for
// WIDTH.
ZDR_API std::int32_t ZDR_GetPlanarBuffers(void* pixels, std::int32_t rowBytes, std::int32_t width,
                                          std::int32_t height, std::uint32_t pixelFormat, ZDR_PlanarBuffers* buffers);

// Bytes of a planar picture laid out as above; 0 when ZDR_GetPlanarBuffers
// would refuse the arguments.
ZDR_API std::size_t ZDR_PlanarByteSize(std::int32_t rowBytes, std::int32_t width, std::int32_t height,
                                       std::uint32_t pixelFormat);
