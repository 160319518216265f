/*
 * Implements a cache of reference-counted buffers that drops the least recently used entry once it
 * is over capacity. The static entries turn their arguments into a Key and go through File or Find
 * on the one Instance. The map and the recency list hold the same keys, and each map entry keeps
 * its list position, so both must change together under mMutex. The cache owns one reference per
 * entry, and each successful find gives the caller another.
 */
#include "testhost/VrastCacheSuiteHost.h"

#include <functional>
#include <vector>

#include "Lumvex/VrastBuffer.h"
#include "hostsdk/SuiteNames.h"
#include "testhost/BasicSuiteHost.h"

namespace VexiloHost {
namespace {

// The kind is the first part of every key, so a frame and a raw buffer with the same importer and
// frame number do not collide.
enum KeyKind { kFrameKey, kRawKey, kTextKey };

// A filed frame matches a lookup's format field by field; 0 matches anything.
bool MatchesFormat(hostsdk::VrastHandle handle, const void* context)
{
    const auto* format = static_cast<const hostsdk::VrastFrameFormat*>(context);
    const LMX::VrastBuffer* buffer = LMX::LookUpBuffer(handle);
    // A handle that no longer resolves, or that is not a frame, is refused even when no format was
    // asked for.
    if (!buffer || buffer->Kind() != LMX::VrastKind::Frame)
        return false;
    if (!format)
        return true;
    const LMX::VideoFrame& frame = *buffer->Frame();
    return (format->width == 0 || format->width == static_cast<std::uint32_t>(frame.Width())) &&
           (format->height == 0 || format->height == static_cast<std::uint32_t>(frame.Height())) &&
           (format->pixelFormat == 0 || format->pixelFormat == frame.PixelFormat());
}

}  // namespace

VrastCacheSuiteHost& VrastCacheSuiteHost::Instance()
{
    static VrastCacheSuiteHost host;
    return host;
}

const hostsdk::VrastCacheSuite* VrastCacheSuiteHost::Table() const
{
    static const hostsdk::VrastCacheSuite table = {&FileFrame,     &FindFrame, &FileRawBuffer,
                                                   &FindRawBuffer, &FileByKey, &FindByKey};
    return &table;
}

void VrastCacheSuiteHost::Offer()
{
    BasicSuiteHost::Instance().OfferSuite(hostsdk::kVrastCacheSuite, hostsdk::kVrastCacheSuiteVersion, Table());
}

VrastCacheSuiteHost::Key VrastCacheSuiteHost::FrameKey(std::uint32_t importerID, std::int32_t stream,
                                                       std::int32_t frameNumber)
{
    return Key{kFrameKey, importerID, stream, frameNumber, {}};
}

VrastCacheSuiteHost::Key VrastCacheSuiteHost::RawKey(std::uint32_t importerID, std::int32_t frameNumber)
{
    return Key{kRawKey, importerID, 0, frameNumber, {}};
}

VrastCacheSuiteHost::Key VrastCacheSuiteHost::TextKey(const char* key) { return Key{kTextKey, 0, 0, 0, key}; }

std::size_t VrastCacheSuiteHost::KeyHash::operator()(const Key& key) const
{
    // Multiplying before each addition makes the position of a value count, so importer 1 with
    // stream 2 hashes differently from importer 2 with stream 1.
    std::uint64_t h = static_cast<std::uint64_t>(std::get<0>(key));
    h = h * 0x9E3779B97F4A7C15ull + std::get<1>(key);
    // Going through uint32 keeps a negative number from being sign-extended over the upper half:
    // -1 adds 0xFFFFFFFF.
    h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(std::get<2>(key));
    h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(std::get<3>(key));
    if (!std::get<4>(key).empty())
        h = h * 0x9E3779B97F4A7C15ull + std::hash<std::string>()(std::get<4>(key));
    // Folds high bits into the low ones, which matter most when a hash table picks a bucket.
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// Shrinking evicts at once. With capacity 0, File still succeeds, but its entry is evicted before
// it returns.
void VrastCacheSuiteHost::SetCapacity(std::size_t entries)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mCapacity = entries;
    EvictBeyond(mCapacity);
}

std::size_t VrastCacheSuiteHost::Capacity() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCapacity;
}

VrastCacheSuiteHost::Statistics VrastCacheSuiteHost::Stats() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    Statistics stats = mStats;
    // The entry count is taken from the map at this moment; the other figures are running totals
    // since the last Reset.
    stats.entries = mEntries.size();
    return stats;
}

// Looks at stream 0 without counting a lookup or refreshing the entry, so checking does not
// disturb what is being measured.
bool VrastCacheSuiteHost::HoldsFrame(std::uint32_t importerID, std::int32_t frameNumber) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mEntries.count(FrameKey(importerID, 0, frameNumber)) != 0;
}

// The entry stays in the cache; what the caller takes is a reference of its own, to be released
// with LMX::Dispose. It goes through Find, so it counts as a lookup and makes the entry the most
// recent. A miss gives null.
hostsdk::VrastHandle VrastCacheSuiteHost::TakeFrame(std::uint32_t importerID, std::int32_t frameNumber)
{
    hostsdk::VrastHandle frame = nullptr;
    Find(FrameKey(importerID, 0, frameNumber), &MatchesFormat, nullptr, &frame);
    return frame;
}

void VrastCacheSuiteHost::Reset()
{
    // The handles are gathered under the lock and disposed of after it, so freeing many buffers
    // does not hold up other threads.
    std::vector<hostsdk::VrastHandle> dropped;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& [key, entry] : mEntries)
            dropped.push_back(entry.buffer);
        mEntries.clear();
        mRecent.clear();
        mCapacity = kDefaultCapacity;
        mStats = {};
    }
    for (hostsdk::VrastHandle buffer : dropped)
        LMX::Dispose(buffer);
}

std::int32_t VrastCacheSuiteHost::File(const Key& key, hostsdk::VrastHandle buffer)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Taking the new reference before releasing the old one matters when the same buffer is filed
    // again under its key: the count cannot drop to zero in between.
    if (!LMX::AddReference(buffer)) {
        ++mStats.refused;
        return hostsdk::kVrastFailed;
    }
    ++mStats.filed;
    const auto found = mEntries.find(key);
    if (found != mEntries.end()) {
        LMX::Dispose(found->second.buffer);
        found->second.buffer = buffer;
        // splice moves the list node without copying it, so the iterator stored in the entry stays
        // valid.
        mRecent.splice(mRecent.begin(), mRecent, found->second.recent);
    } else {
        mRecent.push_front(key);
        mEntries.emplace(key, Entry{buffer, mRecent.begin()});
    }
    // Runs after the insertion, with the new key at the front, so any capacity of 1 or more keeps
    // the entry just filed.
    EvictBeyond(mCapacity);
    return hostsdk::kVrastOK;
}

// Looks a key up and lets accept, if given, reject the buffer found. A rejected entry counts as a
// lookup without a hit and keeps its place in the recency order. On every failure with a non-null
// buffer argument, the handle is left null.
std::int32_t VrastCacheSuiteHost::Find(const Key& key, bool (*accept)(hostsdk::VrastHandle, const void*),
                                       const void* context, hostsdk::VrastHandle* buffer)
{
    if (!buffer)
        return hostsdk::kVrastFailed;
    *buffer = nullptr;
    std::lock_guard<std::mutex> lock(mMutex);
    ++mStats.lookups;
    const auto found = mEntries.find(key);
    if (found == mEntries.end() || (accept && !accept(found->second.buffer, context)))
        return hostsdk::kVrastNotFound;
    mRecent.splice(mRecent.begin(), mRecent, found->second.recent);
    // Taken while the lock still keeps the entry alive, so a later eviction cannot free the buffer
    // under the caller.
    LMX::AddReference(found->second.buffer);
    *buffer = found->second.buffer;
    ++mStats.hits;
    return hostsdk::kVrastOK;
}

// Expects mMutex to be held. With capacity 2, filing A and B, finding A and then filing C leaves
// the order C, A, B, so B is dropped.
void VrastCacheSuiteHost::EvictBeyond(std::size_t capacity)
{
    while (mEntries.size() > capacity) {
        // The back of the list names the victim, so the map entry has to be found and erased
        // before pop_back destroys that key.
        const auto oldest = mEntries.find(mRecent.back());
        LMX::Dispose(oldest->second.buffer);
        mEntries.erase(oldest);
        mRecent.pop_back();
        ++mStats.evictions;
    }
}

std::int32_t VrastCacheSuiteHost::FileFrame(std::uint32_t importerID, std::int32_t stream, hostsdk::VrastHandle frame,
                                            std::int32_t frameNumber, std::int32_t, std::int32_t)
{
    const LMX::VrastBuffer* buffer = LMX::LookUpBuffer(frame);
    // A buffer of another kind is turned away before File, so it is not counted as refused. An
    // unknown handle goes on, and File's AddReference decides.
    if (buffer && buffer->Kind() != LMX::VrastKind::Frame)
        return hostsdk::kVrastFailed;
    return Instance().File(FrameKey(importerID, stream, frameNumber), frame);
}

std::int32_t VrastCacheSuiteHost::FindFrame(std::uint32_t importerID, std::int32_t stream, std::int32_t frameNumber,
                                            std::int32_t, const hostsdk::VrastFrameFormat* format,
                                            hostsdk::VrastHandle* frame, void*, std::int32_t)
{
    return Instance().Find(FrameKey(importerID, stream, frameNumber), &MatchesFormat, format, frame);
}

std::int32_t VrastCacheSuiteHost::FileRawBuffer(std::uint32_t importerID, hostsdk::VrastHandle buffer,
                                                std::int32_t frameNumber)
{
    return Instance().File(RawKey(importerID, frameNumber), buffer);
}

std::int32_t VrastCacheSuiteHost::FindRawBuffer(std::uint32_t importerID, std::int32_t frameNumber,
                                                hostsdk::VrastHandle* buffer)
{
    return Instance().Find(RawKey(importerID, frameNumber), nullptr, nullptr, buffer);
}

std::int32_t VrastCacheSuiteHost::FileByKey(const char* key, hostsdk::VrastHandle buffer)
{
    // Checked before TextKey, which builds a std::string from the pointer and may not be given
    // null.
    if (!key)
        return hostsdk::kVrastFailed;
    return Instance().File(TextKey(key), buffer);
}

std::int32_t VrastCacheSuiteHost::FindByKey(const char* key, hostsdk::VrastHandle* buffer)
{
    if (!key) {
        // Clears the output as Find would, so a failed call does not leave an old handle in the
        // caller's variable.
        if (buffer)
            *buffer = nullptr;
        return hostsdk::kVrastFailed;
    }
    return Instance().Find(TextKey(key), nullptr, nullptr, buffer);
}

}  // namespace VexiloHost
