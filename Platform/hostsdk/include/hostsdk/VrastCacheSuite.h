#pragma once
#include <cstdint>

#include "hostsdk/VrastSuite.h"

namespace hostsdk {

// The format a frame lookup asks for; a field of 0 matches any value.
struct VrastFrameFormat {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t pixelFormat;
};

// "Selvane Vrast Cache Suite" version 6 (see SuiteNames.h): the host's frame
// cache. Filing a buffer takes a reference of the cache's own (the caller still
// disposes its one); a lookup that finds a buffer hands out a new reference the
// caller disposes. A buffer filed again under the same key replaces the one
// there. The cache forgets the least recently used buffers beyond its bound.
struct VrastCacheSuite {
    // Slot 0: files a frame buffer under (importer ID, stream, frame). The
    // plug-in passes stream 0 and 0 for the last two.
    std::int32_t (*fileFrame)(std::uint32_t importerID, std::int32_t stream, VrastHandle frame,
                              std::int32_t frameNumber, std::int32_t reserved0, std::int32_t reserved1);
    // Slot 1: looks a frame up; kVrastNotFound (negative) when absent or when
    // the filed frame does not match the format. The plug-in passes 1 for the
    // word after the frame, and null and 0 for the last two.
    std::int32_t (*findFrame)(std::uint32_t importerID, std::int32_t stream, std::int32_t frameNumber,
                              std::int32_t one, const VrastFrameFormat* format, VrastHandle* frame, void* reserved0,
                              std::int32_t reserved1);
    // Slot 2: files a raw buffer under (importer ID, frame).
    std::int32_t (*fileRawBuffer)(std::uint32_t importerID, VrastHandle buffer, std::int32_t frameNumber);
    // Slot 3: looks a raw buffer up; 0 when found.
    std::int32_t (*findRawBuffer)(std::uint32_t importerID, std::int32_t frameNumber, VrastHandle* buffer);
    // Slot 4: files a buffer under a NUL-terminated text key.
    std::int32_t (*fileByKey)(const char* key, VrastHandle buffer);
    // Slot 5: looks a buffer up by its text key; 0 when found.
    std::int32_t (*findByKey)(const char* key, VrastHandle* buffer);
};

}  // namespace hostsdk
