#pragma once
#include <cstdint>
#include <string>

#include "decode/HostFrames.h"

namespace Vexilo {

// The host frame cache's other two key spaces, as the asynchronous requests use
// them: raw buffers of compressed frames under (importer identifier, frame), and
// buffers filed under a text key (stream records and compressed frames, under a
// request's identifier). Filing leaves the caller's reference with the caller;
// a lookup hands out a new reference.
bool FileRawBufferInCache(std::uint32_t cacheImporterID, FrameBufferHandle buffer, std::int64_t frame);
FrameBufferRef LookupRawBuffer(std::uint32_t cacheImporterID, std::int64_t frame);
bool FileBufferByKey(const std::string& key, FrameBufferHandle buffer);
FrameBufferRef LookupBufferByKey(const std::string& key);

}  // namespace Vexilo
