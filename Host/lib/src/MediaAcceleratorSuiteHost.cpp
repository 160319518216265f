/*
 * Plays the host side of a media cache: it hands out a folder, gives media files an identity, and
 * records which cache files were registered, found or missed. The identity text GetFileIdentity
 * writes into record B is what CacheFilePath later parses to build a path, so registering and
 * finding agree on one location per identity and name. The suite's entries are static functions
 * without an object argument, so they work on the one Instance, whose mutex guards the folder,
 * identities, events and fail switch. Until SetCacheFolder gives a folder, GetCacheFolder,
 * registering and finding answer kNone.
 */
#include "testhost/MediaAcceleratorSuiteHost.h"

#include <cstring>

#include "Tolvar/File.h"
#include "Tolvar/PathUtils.h"
#include "brellcore/utility/Guid.h"
#include "brellcore/utility/Murmur3Mixer.h"
#include "hostsdk/SuiteNames.h"
#include "testhost/BasicSuiteHost.h"

namespace VexiloHost {
namespace {

constexpr std::uint64_t kIdentitySeed = 0x5d2c6a1f93e4b807ull;

// Stops at limit when no NUL turns up, so the scan of a plug-in's string is bounded; a text of
// limit units or more counts as exactly limit units.
std::size_t TextLength(const char16_t* text, std::size_t limit)
{
    std::size_t n = 0;
    while (n < limit && text[n] != 0)
        ++n;
    return n;
}

// Copies text with its NUL into out of capacity units; false when it does not fit.
bool CopyOut(const std::u16string& text, std::int32_t capacity, char16_t* out)
{
    // The capacity counts the NUL, so a text of 5 units needs a capacity of 6. Testing for
    // capacity <= 0 first matters, because a negative value cast to size_t would pass as a huge
    // buffer.
    if (!out || capacity <= 0 || text.size() + 1 > static_cast<std::size_t>(capacity))
        return false;
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return true;
}

}  // namespace

MediaAcceleratorSuiteHost& MediaAcceleratorSuiteHost::Instance()
{
    static MediaAcceleratorSuiteHost host;
    return host;
}

const hostsdk::MediaAcceleratorSuite* MediaAcceleratorSuiteHost::Table() const
{
    // A function-local static keeps the table at one address until the process exits, so a plug-in
    // may hold the pointer between calls.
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

void MediaAcceleratorSuiteHost::SetCacheFolder(const std::u16string& folder)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFolder = folder;
}

std::u16string MediaAcceleratorSuiteHost::CacheFolder() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mFolder;
}

void MediaAcceleratorSuiteHost::FailIdentityLookups(bool fail)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFailIdentity = fail;
}

// An empty string means GetFileIdentity has not succeeded for exactly this path text since the
// last Reset.
std::string MediaAcceleratorSuiteHost::IdentityOf(const std::u16string& path) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mIdentities.find(path);
    return found == mIdentities.end() ? std::string() : found->second;
}

std::vector<MediaAcceleratorSuiteHost::CacheEvent> MediaAcceleratorSuiteHost::TakeCacheEvents()
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<CacheEvent> events;
    // Swapping with an empty vector empties mEvents under the same lock that reads it, so each
    // event is handed out once and none slips in between.
    events.swap(mEvents);
    return events;
}

void MediaAcceleratorSuiteHost::Reset()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFailIdentity = false;
    mFolder.clear();
    mIdentities.clear();
    mEvents.clear();
}

// Expects the caller to hold mMutex: it reads mFolder without locking, and the static entries that
// call it already hold the non-recursive mutex. Every refusal is an empty path, which the callers
// turn into kNone.
std::u16string MediaAcceleratorSuiteHost::CacheFilePath(const hostsdk::MediaAcceleratorRecordB& recordB,
                                                        const char16_t* cacheName) const
{
    if (mFolder.empty() || !cacheName)
        return {};
    const char* text = reinterpret_cast<const char*>(&recordB);
    // A GUID's text is 36 characters, 32 digits and 4 hyphens. The bounded strnlen refuses a
    // shorter text and keeps the read inside the record when there is no NUL.
    if (::strnlen(text, sizeof recordB) != 36)
        return {};
    const brellcore::utility::Guid id = brellcore::utility::Guid::StringToGUID(std::string_view(text, 36), 36);
    if (id.IsNull())
        return {};
    const std::u16string name(cacheName, TextLength(cacheName, 1024));
    // A cache name is a plain file name; one that would leave the folder is refused.
    if (name.empty() || name.find(u'/') != std::u16string::npos || name == u"." || name == u"..")
        return {};
    // The GUID is printed again from its parsed value, so the spelling in the path is the Guid
    // class's own, whatever the record used. With folder /c and name a.bin the result is /c/, the
    // GUID, then _a.bin.
    return Tolvar::PathUtils::AddTrailingSlash(mFolder) + id.AsString() + u"_" + name;
}

std::int32_t MediaAcceleratorSuiteHost::GetCacheFolder(const char16_t* path, std::int32_t capacity, char16_t* folder)
{
    MediaAcceleratorSuiteHost& host = Instance();
    std::lock_guard<std::mutex> lock(host.mMutex);
    // The path must be non-null but does not affect the answer: all media share one folder. A
    // buffer too small for the folder gives kNone as well.
    if (!path || host.mFolder.empty())
        return kNone;
    return CopyOut(host.mFolder, capacity, folder) ? 0 : kNone;
}

// Derives both records from the path, size and modification time; the file's contents are not
// read. The same three values give the same identity, so a later call leads back to the same cache
// files.
std::int32_t MediaAcceleratorSuiteHost::GetFileIdentity(const char16_t* path, std::int32_t,
                                                        hostsdk::MediaAcceleratorRecordA* recordA,
                                                        hostsdk::MediaAcceleratorRecordB* recordB)
{
    MediaAcceleratorSuiteHost& host = Instance();
    std::lock_guard<std::mutex> lock(host.mMutex);
    if (host.mFailIdentity || !path || !recordA || !recordB)
        return kNone;
    const std::u16string media(path, TextLength(path, 4096));
    std::uint64_t size = 0, modified = 0;
    Tolvar::File::SizeOnDisk(media, size);
    Tolvar::File::GetLastModificationTime(media, modified);

    brellcore::utility::Murmur3Mixer pathHash(kIdentitySeed);
    pathHash.Mix(media.data(), media.size() * sizeof(char16_t));
    // The copy carries on from the path's hash state, so pathHash still yields an identifier that
    // depends on the path alone, while contentHash changes as soon as the size or the time does.
    brellcore::utility::Murmur3Mixer contentHash = pathHash;
    contentHash.Mix(&size, sizeof size);
    contentHash.Mix(&modified, sizeof modified);
    const brellcore::utility::Guid identity = contentHash.ToGuid();

    // Clearing both records first leaves no stale bytes in fields or tail space that the lines
    // below do not write.
    std::memset(recordA, 0, sizeof *recordA);
    std::memset(recordB, 0, sizeof *recordB);
    brellcore::utility::Guid::GuidToBytes(pathHash.ToGuid(), recordA->identifiers[0]);
    brellcore::utility::Guid::GuidToBytes(identity, recordA->identifiers[1]);
    // Keeps the low 32 bits of the size: a file of 5368709120 bytes is stored as 1073741824.
    recordA->value = static_cast<std::uint32_t>(size);
    recordA->flag = 1;
    const std::string text = identity.AsUTF8String();
    // Copies the NUL too, which ends the text for the strnlen check in CacheFilePath.
    std::memcpy(reinterpret_cast<char*>(recordB), text.c_str(), text.size() + 1);
    // A repeated call for the same path replaces the earlier text, so IdentityOf reports the
    // latest identity.
    host.mIdentities[media] = text;
    return 0;
}

std::int32_t MediaAcceleratorSuiteHost::RegisterCacheFile(const hostsdk::MediaAcceleratorRecordA* recordA,
                                                          const hostsdk::MediaAcceleratorRecordB* recordB,
                                                          const char16_t* cacheFile, const char16_t* cacheName,
                                                          const char16_t*)
{
    MediaAcceleratorSuiteHost& host = Instance();
    std::lock_guard<std::mutex> lock(host.mMutex);
    if (!recordA || !recordB || !cacheFile)
        return kNone;
    // A null cacheName gives an empty expected path, so the refusal below also protects the string
    // built from cacheName in the event.
    const std::u16string expected = host.CacheFilePath(*recordB, cacheName);
    const std::u16string written(cacheFile, TextLength(cacheFile, 4096));
    // Only a file where this host will look for it again can be registered.
    if (expected.empty() || written != expected)
        return kNone;
    host.mEvents.push_back({CacheEvent::Kind::kRegistered, written, std::u16string(cacheName)});
    return 0;
}

// Every call that gets past the record check leaves one event, kFound or kNotFound, so misses can
// be counted as well as hits.
std::int32_t MediaAcceleratorSuiteHost::FindCacheFile(std::int32_t capacity, char16_t* cacheFile,
                                                      const hostsdk::MediaAcceleratorRecordA* recordA,
                                                      const hostsdk::MediaAcceleratorRecordB* recordB,
                                                      const char16_t* cacheName)
{
    MediaAcceleratorSuiteHost& host = Instance();
    std::lock_guard<std::mutex> lock(host.mMutex);
    if (!recordA || !recordB)
        return kNone;
    const std::u16string path = host.CacheFilePath(*recordB, cacheName);
    const std::u16string name = cacheName ? std::u16string(cacheName, TextLength(cacheName, 1024)) : std::u16string();
    // The order counts: an empty path is not looked up on disk, and the copy is tried only for a
    // file that exists. A buffer that is too small is therefore logged as kNotFound.
    if (path.empty() || !Tolvar::File::Exists(path) || !CopyOut(path, capacity, cacheFile)) {
        host.mEvents.push_back({CacheEvent::Kind::kNotFound, {}, name});
        return kNone;
    }
    host.mEvents.push_back({CacheEvent::Kind::kFound, path, name});
    return 0;
}

}  // namespace VexiloHost
