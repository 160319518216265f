#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "MXF/SDK/DataIO/MemoryDataSink.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/BER.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/Types/UniversalLabel.h"
#include "Tolvar/File.h"
#include "Tolvar/PathUtils.h"
#include "brellcore/utility/Guid.h"
#include "host/services/SuiteCache.h"
#include "host/services/TraceLine.h"
#include "hostsdk/MediaAcceleratorSuite.h"
#include "hostsdk/SuiteNames.h"
#include "index/IndexCacheSummary.h"
#include "index/IndexTable.h"

// The sidecar cache of gathered index segments (".mxfindex" files in the host's
// media cache). The host names the file through its media-accelerator suite; the
// table writes a summary and every segment it gathered, and the next opener of
// the same file reads them back instead of walking all its partitions.
//
// A cache file is outside input: another program may have cut it short, it may
// come from an older writer, or from a file that has changed since. Nothing of
// it is used before all of it was read and checked against the media file, and
// a file that does not pass is ignored, so the index is gathered from the media
// file as if there were no cache.

namespace Vexilo {

using brellcore::threads::RecursiveMutexLock;

namespace {

constexpr std::int32_t kPathCapacity = 4096;
// The identifier buffers handed to the suite: room for its records and more.
constexpr std::size_t kIdentifierBytes = 40;
constexpr char16_t kCacheExtension[] = u".mxfindex";
// The bytes one segment usually takes, to reserve the file's buffer in one go.
constexpr std::size_t kSegmentBytesGuess = 2415;
// Cache files are read in one call of a 32-bit count; anything near that is no
// index of ours.
constexpr std::uint64_t kLargestCacheFile = 1u << 30;
// The failure code after which the written file still counts as saved.
constexpr std::int32_t kSavedDespite = static_cast<std::int32_t>(0xa00f000au);

// The suite cache acquires the suite once and keeps it until unload.
const hostsdk::MediaAcceleratorSuite* GetMediaAcceleratorSuite()
{
    return static_cast<const hostsdk::MediaAcceleratorSuite*>(
        GetSuite(hostsdk::kMediaAcceleratorSuite, hostsdk::kMediaAcceleratorSuiteVersion));
}

const hostsdk::MediaAcceleratorRecordA* RecordA(const std::string& identifier)
{
    return identifier.size() >= sizeof(hostsdk::MediaAcceleratorRecordA)
               ? reinterpret_cast<const hostsdk::MediaAcceleratorRecordA*>(identifier.data())
               : nullptr;
}

const hostsdk::MediaAcceleratorRecordB* RecordB(const std::string& identifier)
{
    return identifier.size() >= sizeof(hostsdk::MediaAcceleratorRecordB)
               ? reinterpret_cast<const hostsdk::MediaAcceleratorRecordB*>(identifier.data())
               : nullptr;
}

// Identifier B's GUID, or the zero GUID when it holds no GUID text.
brellcore::utility::Guid GuidOf(const std::string& identifierB)
{
    const std::size_t length = ::strnlen(identifierB.data(), identifierB.size());
    if (length != 36)
        return {};
    return brellcore::utility::Guid::StringToGUID(std::string_view(identifierB.data(), 36), 36);
}

std::u16string CacheName(const std::u16string& mediaPath)
{
    return Tolvar::PathUtils::GetFilePart(mediaPath) + kCacheExtension;
}

std::u16string TextOf(const std::vector<char16_t>& buffer)
{
    const auto end = std::find(buffer.begin(), buffer.end(), u'\0');
    return std::u16string(buffer.begin(), end);
}

void TraceIgnored(const std::u16string& path, const char* why)
{
    VEXILO_TRACE(kTraceVexilo, 6) << "Index cache ignored: " << path << ": " << why << TraceEnd;
}

// The segments of a cache file's body, each checked on its own; false (with
// WHY) at the first that is cut short, is no index segment, or is not one of
// this table's container.
bool ReadCachedSegments(const std::uint8_t* bytes, std::size_t size, std::uint32_t bodySID,
                        std::vector<std::unique_ptr<IndexTable::Segment>>& segments, const char*& why)
{
    namespace KLV = MXF::SDK::KLV;
    std::size_t at = 0;
    while (at < size) {
        if (size - at < 17) {
            why = "a segment is cut short";
            return false;
        }
        const MXF::SDK::Types::UniversalLabel key(bytes + at);
        if (!KLV::isIndexTableSegment(key)) {
            why = "it holds something other than index segments";
            return false;
        }
        std::uint64_t length = 0;
        const std::size_t lengthBytes = KLV::BER::decode(bytes + at + 16, size - at - 16, length);
        if (lengthBytes == 0 || length > size - at - 16 - lengthBytes) {
            why = "a segment is cut short";
            return false;
        }
        const std::uint8_t* value = bytes + at + 16 + lengthBytes;
        auto segment = std::make_unique<IndexTable::Segment>(value, static_cast<std::size_t>(length));
        if (segment->bodySID() != bodySID) {
            why = "a segment belongs to another container";
            return false;
        }
        if (segment->indexStartPosition() < 0 || segment->indexDuration() < 0 ||
            (segment->indexDuration() > 0 &&
             segment->indexEntryCount() > static_cast<std::uint64_t>(segment->indexDuration()))) {
            why = "a segment's positions are impossible";
            return false;
        }
        if (!segments.empty() && segment->indexStartPosition() < segments.back()->indexStartPosition()) {
            why = "the segments are out of order";
            return false;
        }
        segments.push_back(std::move(segment));
        at += 16 + lengthBytes + static_cast<std::size_t>(length);
    }
    return true;
}

// Whether every edit unit the segments index starts inside a media file of
// that size: a cache of another or a shorter file points past its end.
bool OffsetsFitMediaFile(const std::vector<std::unique_ptr<IndexTable::Segment>>& segments, std::uint64_t mediaSize)
{
    for (const auto& segment : segments) {
        const std::size_t entries = segment->indexEntryCount();
        if (entries > 0) {
            // Stream offsets only grow within a segment of stored order; the last
            // is the largest one a writer can give.
            std::uint64_t largest = 0;
            for (std::size_t i = 0; i < entries; ++i)
                largest = std::max(largest, segment->entryCore(i).streamOffset);
            if (largest >= mediaSize)
                return false;
        } else if (segment->editUnitByteCount() != 0 && segment->indexDuration() > 0) {
            const std::uint64_t units = static_cast<std::uint64_t>(segment->indexDuration());
            if (units > mediaSize / segment->editUnitByteCount())
                return false;
        }
    }
    return true;
}

}  // namespace

bool IndexTable::GetCacheIdentifiers(std::string& identifierA, std::string& identifierB)
{
    identifierA.assign(kIdentifierBytes, '\0');
    identifierB.assign(kIdentifierBytes, '\0');
    const hostsdk::MediaAcceleratorSuite* suite = GetMediaAcceleratorSuite();
    if (!suite || !suite->getFileIdentity || mMediaPath.empty())
        return false;
    auto* a = reinterpret_cast<hostsdk::MediaAcceleratorRecordA*>(identifierA.data());
    auto* b = reinterpret_cast<hostsdk::MediaAcceleratorRecordB*>(identifierB.data());
    // Without an identity from the host there is nothing that tells this file's
    // cache from another's of the same name: no cache then.
    if (suite->getFileIdentity(mMediaPath.c_str(), 0, a, b) < 0)
        return false;
    return !GuidOf(identifierB).IsNull();
}

bool IndexTable::LoadIndexCache(const std::string& identifierA, const std::string& identifierB)
{
    const hostsdk::MediaAcceleratorSuite* suite = GetMediaAcceleratorSuite();
    const auto* a = RecordA(identifierA);
    const auto* b = RecordB(identifierB);
    if (!suite || !suite->findCacheFile || !a || !b || mSpeculative)
        return false;
    try {
        const std::u16string cacheName = CacheName(mMediaPath);
        std::vector<char16_t> found(kPathCapacity + 1, u'\0');
        if (suite->findCacheFile(kPathCapacity, found.data(), a, b, cacheName.c_str()) < 0)
            return false;
        const std::u16string path = TextOf(found);
        if (path.empty())
            return false;

        std::vector<std::uint8_t> bytes;
        {
            Tolvar::File file;
            if (file.Create(path, Tolvar::File::kAccessRead, Tolvar::File::kShareRead, Tolvar::File::kOpenExisting,
                            Tolvar::File::kAttributeNormal) < 0)
                return false;
            const std::int64_t size = file.GetSize();
            if (size <= 0)
                return false;
            if (static_cast<std::uint64_t>(size) > kLargestCacheFile) {
                TraceIgnored(path, "it is too large");
                return false;
            }
            bytes.resize(static_cast<std::size_t>(size) + 1, 0);
            const std::int64_t got = file.Read(bytes.data(), static_cast<std::uint32_t>(size));
            if (got != size) {
                TraceIgnored(path, "it cannot be read whole");
                return false;
            }
        }
        const std::size_t size = bytes.size() - 1;

        const IndexCacheSummary summary = ParseIndexCacheSummary(bytes.data(), std::min(size, kIndexCacheSummaryBytes));
        if (summary.mVersion != kIndexCacheVersion) {
            // Of another version: no use to anyone of this version again.
            TraceIgnored(path, "it is of another version");
            Tolvar::File::Delete(path);
            return false;
        }
        // A summary without segments is no index: it would leave the table empty
        // for good, so the file's own index is gathered instead.
        if (size <= kIndexCacheSummaryBytes) {
            TraceIgnored(path, "it holds no segments");
            return false;
        }
        std::uint64_t mediaSize = 0;
        if (!Tolvar::File::SizeOnDisk(mMediaPath, mediaSize)) {
            TraceIgnored(path, "the media file's size is not known");
            return false;
        }
        if (summary.mMediaFileSize != 0 && summary.mMediaFileSize != mediaSize) {
            TraceIgnored(path, "it was written for a media file of another size");
            return false;
        }

        std::vector<std::unique_ptr<Segment>> segments;
        const char* why = nullptr;
        if (!ReadCachedSegments(bytes.data() + kIndexCacheSummaryBytes, size - kIndexCacheSummaryBytes, mBodySID,
                                segments, why)) {
            TraceIgnored(path, why);
            return false;
        }
        if (!OffsetsFitMediaFile(segments, mediaSize)) {
            TraceIgnored(path, "its segments point past the end of the media file");
            return false;
        }
        const std::int64_t coverage = SegmentCoverageEnd(*segments.back());
        if (summary.mDuration < 0 || summary.mDuration > coverage || summary.mIndexTableTotalEntryCount < 0 ||
            summary.mIndexTableTotalEntryCount > coverage || summary.mEditUnitsPerIndexSegment < 0) {
            TraceIgnored(path, "its summary does not match its segments");
            return false;
        }

        RecursiveMutexLock lock(*mMutex, "IndexTable::LoadIndexCache");
        // The table's offset in its clip stays the opener's: the cache may have
        // been written while the file was opened within another clip.
        mDuration.store(summary.mDuration);
        mTotalEntryCount.store(summary.mIndexTableTotalEntryCount);
        mHasIndexThatSDKCannotRead.store(summary.mHasIndexThatSDKCannotRead);
        mEditUnitsPerIndexSegment.store(summary.mEditUnitsPerIndexSegment);
        const std::size_t count = segments.size();
        for (auto& segment : segments) {
            const std::uint32_t indexSID = segment->indexSID();
            AddSegment(std::move(segment), indexSID);
        }
        mIndexComplete.store(true);
        mCachedIndex = {true, summary.mDuration, summary.mIndexTableTotalEntryCount, count};
        VEXILO_TRACE(kTraceVexilo, 6) << "Index cache read: " << path << ": " << count << " segments"
                                          << TraceEnd;
        return true;
    } catch (const MXF::SDK::Exceptions::BaseException&) {
        return false;
    } catch (const std::exception&) {
        return false;
    } catch (...) {
        return false;
    }
}

void IndexTable::SaveIndexCache(const std::string& identifierA, const std::string& identifierB)
{
    try {
        const hostsdk::MediaAcceleratorSuite* suite = GetMediaAcceleratorSuite();
        const auto* a = RecordA(identifierA);
        const auto* b = RecordB(identifierB);
        if (!suite || !suite->getCacheFolder || !suite->registerCacheFile || !a || !b)
            return;
        {
            RecursiveMutexLock lock(*mMutex, "IndexTable::SaveIndexCache");
            if (!mTable || mSpeculative || !mIndexComplete.load())
                return;
        }
        const brellcore::utility::Guid id = GuidOf(identifierB);
        if (id.IsNull())
            return;
        std::vector<char16_t> folder(kPathCapacity + 1, u'\0');
        if (suite->getCacheFolder(mMediaPath.c_str(), kPathCapacity, folder.data()) < 0)
            return;
        const std::u16string folderText = TextOf(folder);
        if (folderText.empty())
            return;
        const std::u16string cacheName = CacheName(mMediaPath);
        const std::u16string path = Tolvar::PathUtils::AddTrailingSlash(folderText) + id.AsString() + u"_" + cacheName;
        const std::u16string temporary = Tolvar::File::MakeUniqueTempPath(path);
        std::uint64_t mediaSize = 0;
        if (!Tolvar::File::SizeOnDisk(mMediaPath, mediaSize))
            return;

        RecursiveMutexLock lock(*mMutex, "IndexTable::SaveIndexCache");
        if (mCachedIndex.loaded) {
            // The file holds what the media file still has: nothing to write.
            mCachedIndex.loaded = false;
            if (static_cast<std::int64_t>(GetDuration()) == mCachedIndex.duration &&
                mTotalEntryCount.load() == mCachedIndex.totalEntryCount &&
                mTable->segmentCount() == mCachedIndex.segments) {
                mCacheSaved = true;
                return;
            }
        }
        IndexCacheSummary summary;
        summary.mVersion = kIndexCacheVersion;
        summary.mOffsetInShot = mOffsetInShot;
        summary.mDuration = static_cast<std::int64_t>(GetDuration());
        summary.mIndexTableTotalEntryCount = mTotalEntryCount.load();
        summary.mHasIndexThatSDKCannotRead = mHasIndexThatSDKCannotRead.load();
        summary.mEditUnitsPerIndexSegment = mEditUnitsPerIndexSegment.load();
        summary.mMediaFileSize = mediaSize;

        std::vector<std::uint8_t> bytes;
        bytes.reserve(mTable->segmentCount() * kSegmentBytesGuess + kIndexCacheSummaryBytes);
        const std::string text = SerializeIndexCacheSummary(summary);
        bytes.assign(text.begin(), text.end());
        bytes.resize(kIndexCacheSummaryBytes, 0);
        for (std::size_t i = 0; i < mTable->segmentCount(); ++i) {
            const Segment* segment = mTable->segment(i);
            MXF::SDK::DataIO::Memory::MemoryDataSink sink(kSegmentBytesGuess);
            segment->serialize(sink);
            bytes.insert(bytes.end(), sink.data(), sink.data() + sink.size());
        }
        // A file larger than a reader takes would be written only to be ignored.
        if (bytes.size() > kLargestCacheFile)
            return;

        // Written under a name of its own and moved into place whole, so that a
        // reader never sees half a file and a failed write leaves the old one.
        std::int32_t result = Tolvar::File::kError;
        {
            Tolvar::File file;
            if (file.Create(temporary, Tolvar::File::kAccessWrite, 0, Tolvar::File::kCreateNew,
                            Tolvar::File::kAttributeNormal) >= 0 &&
                file.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())) ==
                    static_cast<std::int64_t>(bytes.size()) &&
                file.Flush() >= 0)
                result = 0;
        }
        if (result == 0 && !Tolvar::File::Move(temporary, path))
            result = Tolvar::File::kError;
        if (result < 0)
            Tolvar::File::Delete(temporary);
        if (result == 0 || result == kSavedDespite) {
            suite->registerCacheFile(a, b, path.c_str(), cacheName.c_str(), mMediaPath.c_str());
            mCacheSaved = true;
            VEXILO_TRACE(kTraceVexilo, 6) << "Index cache written: " << path << ": " << mTable->segmentCount()
                                              << " segments" << TraceEnd;
        }
    } catch (...) {
        // The cache is only a help: a table that cannot be written leaves the
        // index as it is.
    }
}

}  // namespace Vexilo
