#pragma once
#include <cstdint>

#include "hostsdk/VrastSuite.h"

namespace hostsdk {

// "Selvane Vrast Creator 2 Suite" version 3 (see SuiteNames.h). Every buffer
// made comes with one reference for the caller. The first argument after the
// out handle is 2 in every call the plug-in makes.
struct VrastCreatorSuite {
    // Slot 0: a picture frame of a pixel format (PixelFormats.h) and size.
    // The plug-in passes false and 0 for the flag and the reserved word, and a
    // pixel aspect ratio as the last two.
    std::int32_t (*createFrame)(VrastHandle* buffer, std::int32_t kind, std::uint32_t pixelFormat, std::int32_t width,
                                std::int32_t height, bool flag, std::int32_t reserved,
                                std::uint32_t pixelAspectNumerator, std::uint32_t pixelAspectDenominator);
    // Slot 1: an untyped raw buffer of SIZE bytes whose first byte lies at a
    // multiple of ALIGNMENT (a power of two; 0 means 1).
    std::int32_t (*createRawBuffer)(VrastHandle* buffer, std::int32_t kind, std::uint32_t size,
                                    std::uint32_t alignment);
    // Slot 2: a raw buffer typed with a stream code (characters in memory
    // order, e.g. "@MIX"). The plug-in passes 1 for the four words between.
    std::int32_t (*createTypedRawBuffer)(VrastHandle* buffer, std::int32_t kind, std::uint32_t streamCode,
                                         std::int32_t one0, std::int32_t one1, std::int32_t one2, std::int32_t one3,
                                         std::uint32_t size);
};

}  // namespace hostsdk
