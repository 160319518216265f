#pragma once
#include <boost/any.hpp>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Vexilo {

// The summary at the head of an index cache file: what the index table knew
// besides its segments when it wrote the file.
struct IndexCacheSummary {
    std::uint32_t mVersion = 0;
    std::int64_t mOffsetInShot = 0;
    std::int64_t mDuration = 0;
    std::int64_t mIndexTableTotalEntryCount = 0;
    bool mHasIndexThatSDKCannotRead = false;
    std::int64_t mEditUnitsPerIndexSegment = 0;
    // The size of the media file the index was gathered from, so that a file
    // that was cut or grew, or another file's cache, is told apart. Files
    // written without it have 0 here.
    std::uint64_t mMediaFileSize = 0;
};

// The version this system writes and reads.
constexpr std::uint32_t kIndexCacheVersion = 4;
// Bytes the summary takes at the head of the file, NUL-padded; the segments follow.
constexpr std::size_t kIndexCacheSummaryBytes = 384;

// The summary from the head of a cache file. The text ends at the first NUL (or
// at LENGTH); an object wrapped as {"SerializerWrappedObject": {...}} is taken
// from inside. Throws std::runtime_error ("JSON not well-formed") when the text
// is no JSON object.
IndexCacheSummary ParseIndexCacheSummary(const std::uint8_t* bytes, std::size_t length);
// Members by name; numbers signed or unsigned, absent ones 0 (false).
IndexCacheSummary ReadIndexCacheSummary(const boost::any& object);
boost::any WriteIndexCacheSummary(const IndexCacheSummary& summary);
// The compact JSON text (UTF-8) of the summary.
std::string SerializeIndexCacheSummary(const IndexCacheSummary& summary);

}  // namespace Vexilo
