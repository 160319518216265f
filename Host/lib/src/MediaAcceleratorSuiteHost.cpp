#include "testhost/MediaAcceleratorSuiteHost.h"

#include <cstdio>
#include <cstring>

#include "testhost/BasicSuiteHost.h"
#include "hostsdk/SuiteNames.h"

namespace VexiloHost {

MediaAcceleratorSuiteHost& MediaAcceleratorSuiteHost::Instance()
{
    static MediaAcceleratorSuiteHost host;
    return host;
}

const hostsdk::MediaAcceleratorSuite* MediaAcceleratorSuiteHost::Table() const
{
    static const hostsdk::MediaAcceleratorSuite table = {
        &MediaAcceleratorSuiteHost::GetCacheFolder, &MediaAcceleratorSuiteHost::GetFileIdentity,
        &MediaAcceleratorSuiteHost::RegisterCacheFile, &MediaAcceleratorSuiteHost::FindCacheFile};
    return &table;
}

void MediaAcceleratorSuiteHost::Offer()
{
    BasicSuiteHost::Instance().OfferSuite(hostsdk::kMediaAcceleratorSuite, hostsdk::kMediaAcceleratorSuiteVersion,
                                          Table());
}

void MediaAcceleratorSuiteHost::FailIdentityLookups(bool fail)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFailIdentity = fail;
}

std::string MediaAcceleratorSuiteHost::IdentityOf(const std::u16string& path) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mIdentities.find(path);
    return found == mIdentities.end() ? std::string() : found->second;
}

void MediaAcceleratorSuiteHost::Reset()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFailIdentity = false;
    mIdentities.clear();
}

std::int32_t MediaAcceleratorSuiteHost::GetCacheFolder(const char16_t*, std::int32_t, char16_t*) { return kNone; }

std::int32_t MediaAcceleratorSuiteHost::GetFileIdentity(const char16_t* path, std::int32_t,
                                                        hostsdk::MediaAcceleratorRecordA* recordA,
                                                        hostsdk::MediaAcceleratorRecordB* recordB)
{
    MediaAcceleratorSuiteHost& host = Instance();
    std::lock_guard<std::mutex> lock(host.mMutex);
    if (host.mFailIdentity || !path || !recordA || !recordB)
        return kNone;
    std::string& identity = host.mIdentities[path];
    if (identity.empty()) {
        // A GUID-shaped text numbered by first sight of the path.
        char text[40];
        std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012zx", host.mIdentities.size());
        identity = text;
    }
    std::memset(recordA, 0, sizeof *recordA);
    std::memset(recordB, 0, sizeof *recordB);
    std::memcpy(reinterpret_cast<char*>(recordB), identity.c_str(), identity.size() + 1);
    return 0;
}

std::int32_t MediaAcceleratorSuiteHost::RegisterCacheFile(const hostsdk::MediaAcceleratorRecordA*,
                                                          const hostsdk::MediaAcceleratorRecordB*, const char16_t*,
                                                          const char16_t*, const char16_t*)
{
    return kNone;
}

std::int32_t MediaAcceleratorSuiteHost::FindCacheFile(std::int32_t, char16_t*, const hostsdk::MediaAcceleratorRecordA*,
                                                      const hostsdk::MediaAcceleratorRecordB*, const char16_t*)
{
    return kNone;
}

}  // namespace VexiloHost
