#pragma once
#include <cstdint>

namespace hostsdk {

// A host buffer: a frame buffer (a picture, or a view of part of one) or a raw
// buffer (bytes, untyped or typed with a stream code). Buffers are counted
// references: whoever is handed one disposes it once through VrastSuite.
struct VrastBufferTag;
using VrastHandle = VrastBufferTag*;

// Answers of the Vrast suites.
constexpr std::int32_t kVrastOK = 0;
constexpr std::int32_t kVrastFailed = -1;      // no such buffer, or it cannot do what was asked
constexpr std::int32_t kVrastNotFound = -2;    // the cache holds nothing under the key
constexpr std::int32_t kVrastOutOfMemory = -3; // a buffer cannot be made

// How the caller means to use the pixels it asks for (VrastSuite slot 1).
constexpr std::int32_t kVrastAccessRead = 0;
constexpr std::int32_t kVrastAccessWrite = 1;
constexpr std::int32_t kVrastAccessReadWrite = 2;

// Bounds of a frame buffer in its own pixels: left and top are 0, right and
// bottom its width and height.
struct VrastRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

// "Selvane Vrast Suite" version 1 (see SuiteNames.h).
struct VrastSuite {
    // Slot 0: gives back one reference; the buffer goes with its last one.
    std::int32_t (*dispose)(VrastHandle buffer);
    // Slot 1: the first byte of the buffer (a frame buffer's top-left pixel, a
    // raw buffer's first byte), for one of the kVrastAccess uses.
    std::int32_t (*getPixels)(VrastHandle buffer, std::int32_t access, void** pixels);
    // Slot 2: a frame buffer's bounds.
    std::int32_t (*getBounds)(VrastHandle buffer, VrastRect* bounds);
    // Slot 3: a frame buffer's bytes from one row to the next (of the first
    // plane of a planar format).
    std::int32_t (*getRowBytes)(VrastHandle buffer, std::int32_t* rowBytes);
    // Slot 4 is not called by the plug-in.
    void* function4;
    // Slot 5: a frame buffer's pixel format (PixelFormats.h), or a typed raw
    // buffer's stream code (0 for an untyped one).
    std::int32_t (*getPixelFormat)(VrastHandle buffer, std::uint32_t* pixelFormat);
};

}  // namespace hostsdk
