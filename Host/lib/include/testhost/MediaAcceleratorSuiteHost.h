#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "hostsdk/MediaAcceleratorSuite.h"

namespace VexiloHost {

// The host's "Selvane Media Accelerator Suite": a media cache folder and the
// identity of each media file in it.
//
// The identity is derived, as a host derives it, from the file's path, size and
// modification time, so a file that changed gets a new identity and finds none
// of the cache files written for its old content. Record B holds a GUID text of
// 36 characters and a NUL. Cache files lie in one folder (set by the tool's
// --cache) under "B_" + the cache name; finding one is asking whether it is
// there, so a cache written by an earlier session is found by the next. Without
// a folder there is no cache. The identity lookup can be made to fail.
class MediaAcceleratorSuiteHost {
public:
    static constexpr std::int32_t kNone = -1;

    static MediaAcceleratorSuiteHost& Instance();

    const hostsdk::MediaAcceleratorSuite* Table() const;
    void Offer();

    // The media cache folder (empty: no cache).
    void SetCacheFolder(const std::u16string& folder);
    std::u16string CacheFolder() const;
    void FailIdentityLookups(bool fail);
    // The identity text handed out for a path last; empty when none was.
    std::string IdentityOf(const std::u16string& path) const;

    // What the plug-in asked of the cache, for reports and tests.
    struct CacheEvent {
        enum class Kind { kFound, kNotFound, kRegistered } kind;
        std::u16string cacheFile;  // the path found or registered (empty for kNotFound)
        std::u16string cacheName;
    };
    std::vector<CacheEvent> TakeCacheEvents();
    void Reset();

private:
    MediaAcceleratorSuiteHost() = default;
    static std::int32_t GetCacheFolder(const char16_t* path, std::int32_t capacity, char16_t* folder);
    static std::int32_t GetFileIdentity(const char16_t* path, std::int32_t reserved,
                                        hostsdk::MediaAcceleratorRecordA* recordA,
                                        hostsdk::MediaAcceleratorRecordB* recordB);
    static std::int32_t RegisterCacheFile(const hostsdk::MediaAcceleratorRecordA* recordA,
                                          const hostsdk::MediaAcceleratorRecordB* recordB, const char16_t* cacheFile,
                                          const char16_t* cacheName, const char16_t* mediaPath);
    static std::int32_t FindCacheFile(std::int32_t capacity, char16_t* cacheFile,
                                      const hostsdk::MediaAcceleratorRecordA* recordA,
                                      const hostsdk::MediaAcceleratorRecordB* recordB, const char16_t* cacheName);
    // Where a cache file of that identity and name lies (empty without a folder
    // or with an identity that is no GUID text).
    std::u16string CacheFilePath(const hostsdk::MediaAcceleratorRecordB& recordB, const char16_t* cacheName) const;

    mutable std::mutex mMutex;
    bool mFailIdentity = false;
    std::u16string mFolder;
    std::map<std::u16string, std::string> mIdentities;
    std::vector<CacheEvent> mEvents;
};

}  // namespace VexiloHost
