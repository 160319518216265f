#pragma once
#include <cstdint>

namespace hostsdk {

// Identity of a media file in the host's media cache, as the host's
// "Selvane Media Accelerator Suite" gives it: two packed records of 37 bytes whose
// meaning is the host's. The bytes of record B, read as one block, are a text of
// 36 characters and a NUL that names the file.
#pragma pack(push, 1)
struct MediaAcceleratorRecordA {
    std::uint8_t identifiers[2][16];
    std::uint32_t value;
    std::uint8_t flag;
};
struct MediaAcceleratorRecordB {
    std::uint8_t block[32];
    std::uint32_t value;
    std::uint8_t flag;
};
#pragma pack(pop)
static_assert(sizeof(MediaAcceleratorRecordA) == 37 && sizeof(MediaAcceleratorRecordB) == 37,
              "the host's records are packed");

// The host's "Selvane Media Accelerator Suite" (version 4) as a table of functions.
// Negative answers mean "none".
struct MediaAcceleratorSuite {
    // Slot 0: the cache folder for a file (path, capacity in UTF-16 units, out folder).
    std::int32_t (*getCacheFolder)(const char16_t* path, std::int32_t capacity, char16_t* folder);
    // Slot 1: the cache identity of a file (path, 0, out record A, out record B).
    std::int32_t (*getFileIdentity)(const char16_t* path, std::int32_t reserved, MediaAcceleratorRecordA* recordA,
                                    MediaAcceleratorRecordB* recordB);
    // Slot 2: registers a cache file written for a file.
    std::int32_t (*registerCacheFile)(const MediaAcceleratorRecordA* recordA, const MediaAcceleratorRecordB* recordB,
                                      const char16_t* cacheFile, const char16_t* cacheName, const char16_t* mediaPath);
    // Slot 3: the path of a registered cache file (capacity, out path, records, cache name).
    std::int32_t (*findCacheFile)(std::int32_t capacity, char16_t* cacheFile, const MediaAcceleratorRecordA* recordA,
                                  const MediaAcceleratorRecordB* recordB, const char16_t* cacheName);
};

}  // namespace hostsdk
