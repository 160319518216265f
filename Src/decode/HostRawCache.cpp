/*
 * Files and finds buffers in the host frame cache, either by importer identifier and frame number
 * or by a text key. Each call acquires the cache suite and checks that the suite has the entry it
 * needs, so a host without it yields false or an empty reference instead of a call through null.
 */
#include "decode/HostRawCache.h"

#include "file/mxf/HelperSuites.h"
#include "hostsdk/VrastCacheSuite.h"

namespace Vexilo {
namespace {

hostsdk::VrastHandle Handle(FrameBufferHandle buffer) { return static_cast<hostsdk::VrastHandle>(buffer); }

}  // namespace

bool FileRawBufferInCache(std::uint32_t cacheImporterID, FrameBufferHandle buffer, std::int64_t frame)
{
    const hostsdk::VrastCacheSuite* cache = AcquireVrastCacheSuite();
    if (!cache || !cache->fileRawBuffer || !buffer)
        return false;
    return cache->fileRawBuffer(cacheImporterID, Handle(buffer), static_cast<std::int32_t>(frame)) ==
           hostsdk::kVrastOK;
}

// The frame is narrowed to 32 bits exactly as in FileRawBufferInCache, so both use the same key.
FrameBufferRef LookupRawBuffer(std::uint32_t cacheImporterID, std::int64_t frame)
{
    const hostsdk::VrastCacheSuite* cache = AcquireVrastCacheSuite();
    hostsdk::VrastHandle found = nullptr;
    if (!cache || !cache->findRawBuffer ||
        cache->findRawBuffer(cacheImporterID, static_cast<std::int32_t>(frame), &found) != hostsdk::kVrastOK)
        return FrameBufferRef();
    return FrameBufferRef(found);
}

bool FileBufferByKey(const std::string& key, FrameBufferHandle buffer)
{
    const hostsdk::VrastCacheSuite* cache = AcquireVrastCacheSuite();
    if (!cache || !cache->fileByKey || !buffer)
        return false;
    return cache->fileByKey(key.c_str(), Handle(buffer)) == hostsdk::kVrastOK;
}

FrameBufferRef LookupBufferByKey(const std::string& key)
{
    const hostsdk::VrastCacheSuite* cache = AcquireVrastCacheSuite();
    hostsdk::VrastHandle found = nullptr;
    // The handle is wrapped only on success, so a miss returns an empty reference.
    if (!cache || !cache->findByKey || cache->findByKey(key.c_str(), &found) != hostsdk::kVrastOK)
        return FrameBufferRef();
    return FrameBufferRef(found);
}

}  // namespace Vexilo
