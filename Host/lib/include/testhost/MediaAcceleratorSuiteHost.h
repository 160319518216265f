#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "hostsdk/MediaAcceleratorSuite.h"

namespace VexiloHost {

// The host's "Selvane Media Accelerator Suite", as far as the plug-in's file
// information needs it: a stable identity per media path (record B holds a
// 36-character text and a NUL, the same for every ask of one path and different
// between paths). The cache-file functions answer "none". The identity lookup can
// be made to fail.
class MediaAcceleratorSuiteHost {
public:
    static constexpr std::int32_t kNone = -1;

    static MediaAcceleratorSuiteHost& Instance();

    const hostsdk::MediaAcceleratorSuite* Table() const;
    void Offer();

    void FailIdentityLookups(bool fail);
    // The identity text handed out for a path; empty when none was.
    std::string IdentityOf(const std::u16string& path) const;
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

    mutable std::mutex mMutex;
    bool mFailIdentity = false;
    std::map<std::u16string, std::string> mIdentities;
};

}  // namespace VexiloHost
