#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>

#include "hostsdk/VrastCacheSuite.h"

namespace VexiloHost {

// The host's frame cache, "Selvane Vrast Cache Suite": frames under (importer
// ID, stream, frame), raw buffers under (importer ID, frame) and buffers under
// text keys, each holding one reference of the cache's own. At most Capacity()
// entries of all three kinds together stay; beyond that the least recently
// used (filed or found) goes. Process-wide, because the suite is a table of
// plain functions.
class VrastCacheSuiteHost {
public:
    static constexpr std::size_t kDefaultCapacity = 64;

    struct Statistics {
        std::size_t entries = 0;
        std::size_t filed = 0;     // buffers filed, of every kind
        std::size_t lookups = 0;   // lookups of every kind
        std::size_t hits = 0;      // lookups that found a buffer
        std::size_t evictions = 0; // entries dropped for the bound
        std::size_t refused = 0;   // calls with a handle that is not a live buffer
    };

    static VrastCacheSuiteHost& Instance();

    const hostsdk::VrastCacheSuite* Table() const;
    void Offer();

    void SetCapacity(std::size_t entries);
    std::size_t Capacity() const;
    Statistics Stats() const;

    // Whether a frame is filed under (importer ID, frame) of stream 0, whatever its format.
    bool HoldsFrame(std::uint32_t importerID, std::int32_t frameNumber) const;
    // The filed frame with a new reference the caller disposes; null when none is.
    hostsdk::VrastHandle TakeFrame(std::uint32_t importerID, std::int32_t frameNumber);

    // Drops every entry (giving back the cache's references), restores the
    // default capacity and zeroes the statistics.
    void Reset();

private:
    // Key kinds: a frame, a raw buffer, a text key.
    using Key = std::tuple<int, std::uint32_t, std::int32_t, std::int32_t, std::string>;
    struct Entry {
        hostsdk::VrastHandle buffer;
        std::list<Key>::iterator recent;
    };
    // Frames are filed and looked up from several threads at once, every frame
    // of play: a hashed lookup keeps the time under the lock short.
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };

    VrastCacheSuiteHost() = default;
    static Key FrameKey(std::uint32_t importerID, std::int32_t stream, std::int32_t frameNumber);
    static Key RawKey(std::uint32_t importerID, std::int32_t frameNumber);
    static Key TextKey(const char* key);

    std::int32_t File(const Key& key, hostsdk::VrastHandle buffer);
    // Finds the entry, marks it used, and hands out a new reference when
    // ACCEPT (may be null) takes the buffer.
    std::int32_t Find(const Key& key, bool (*accept)(hostsdk::VrastHandle, const void*), const void* context,
                      hostsdk::VrastHandle* buffer);
    void EvictBeyond(std::size_t capacity);

    static std::int32_t FileFrame(std::uint32_t importerID, std::int32_t stream, hostsdk::VrastHandle frame,
                                  std::int32_t frameNumber, std::int32_t reserved0, std::int32_t reserved1);
    static std::int32_t FindFrame(std::uint32_t importerID, std::int32_t stream, std::int32_t frameNumber,
                                  std::int32_t one, const hostsdk::VrastFrameFormat* format,
                                  hostsdk::VrastHandle* frame, void* reserved0, std::int32_t reserved1);
    static std::int32_t FileRawBuffer(std::uint32_t importerID, hostsdk::VrastHandle buffer,
                                      std::int32_t frameNumber);
    static std::int32_t FindRawBuffer(std::uint32_t importerID, std::int32_t frameNumber,
                                      hostsdk::VrastHandle* buffer);
    static std::int32_t FileByKey(const char* key, hostsdk::VrastHandle buffer);
    static std::int32_t FindByKey(const char* key, hostsdk::VrastHandle* buffer);

    mutable std::mutex mMutex;
    std::size_t mCapacity = kDefaultCapacity;
    std::unordered_map<Key, Entry, KeyHash> mEntries;
    std::list<Key> mRecent;  // most recently used first
    Statistics mStats;
};

}  // namespace VexiloHost
