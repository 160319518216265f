#include <utility>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/MXFIO/Partition.h"
#include "MXF/SDK/Packs/RandomIndexPack.h"
#include "file/mxf/CustomFileDataSource.h"
#include "file/mxf/DataSourceFactory.h"
#include "file/mxf/MXFDictionaries.h"
#include "host/services/ExceptionTrace.h"
#include "index/CustomReader.h"
#include "index/IndexTable.h"
#include "index/IndexTableMutexPool.h"
#include "index/IndexTableSupport.h"
#include "index/PartitionScanner.h"
#include "index/PartitionSegmentReader.h"

namespace Vexilo {

namespace Exceptions = MXF::SDK::Exceptions;
using brellcore::threads::RecursiveMutexLock;
using namespace IndexTableSupport;

namespace {

constexpr std::uint32_t kIndexReadBlockSize = 65536;

std::shared_ptr<MXF::SDK::MetaMetadata::Dictionary> IndexDictionary()
{
    // Partitions and index segments are read without the dictionary; a host that
    // cannot give one does not keep the index from being read.
    try {
        // The reader keeps a standard shared pointer; it holds the library's
        // reference for as long as it lives.
        const MXFUtils::DictionaryPtr dictionary = MXFUtils::GetDictionary(0);
        return std::shared_ptr<MXF::SDK::MetaMetadata::Dictionary>(
            dictionary.get(), [dictionary](MXF::SDK::MetaMetadata::Dictionary*) {});
    } catch (...) {
        // Whatever keeps the dictionary from loading, the index is read without it.
        return nullptr;
    }
}

}  // namespace

IndexTable::IndexTable(std::u16string mediaPath, std::shared_ptr<PartitionScanner> scanner, std::uint32_t bodySID,
                       std::int64_t offsetInShot, bool fixEntries, bool speculative)
    : mBodySID(bodySID),
      mMediaPath(std::move(mediaPath)),
      mScanner(std::move(scanner)),
      mOffsetInShot(offsetInShot),
      mSpeculative(speculative),
      mFixEntries(fixEntries),
      mMutex(IndexTableMutexPool::Instance().NextMutex())
{
}

IndexTable::~IndexTable()
{
    // The reader reads through the data source: it goes first.
    mReader.reset();
    mDataSource.reset();
}

std::size_t IndexTable::GetSegmentCount() const
{
    RecursiveMutexLock lock(*mMutex, "IndexTable::GetSegmentCount");
    return mDirectory.Size();
}

void IndexTable::Refresh()
{
    RecursiveMutexLock lock(*mMutex, "IndexTable::Refresh");
    try {
        std::shared_ptr<MXFUtils::CustomFileDataSource> source = CreateCustomFileDataSource(mMediaPath, kIndexReadBlockSize);
        if (!source)
            return;
        auto reader = std::make_shared<CustomReader>(*source, IndexDictionary(), kIndexReadBlockSize);
        // The old reader still reads through the old source, so it is replaced first.
        mReader = std::move(reader);
        mDataSource = std::move(source);
        const MXFUtils::FailSafeScope failSafe(mDataSource.get());

        if (!mReader->loadRIP() && mScanner) {
            // The scanner's partitions as they stand; scanning again is the caller's
            // decision. An empty pack is refused by the reader.
            std::unique_ptr<MXF::SDK::Packs::RandomIndexPack> pack;
            mScanner->BuildRandomIndexPack(pack);
            mReader->LoadRIP(std::move(pack));
        }

        if (!mTable)
            BuildIndexTable(*mReader);

        const std::int64_t previous = mDuration.exchange(0);
        if (GetDuration() == 0)
            mDuration.store(previous);
        IndexEssenceBeyondSegments();

        if (!mCacheSaved && !mSpeculative) {
            std::string identifierA, identifierB;
            if (GetCacheIdentifiers(identifierA, identifierB))
                SaveIndexCache(identifierA, identifierB);
        }
    } catch (const Exceptions::BaseException& e) {
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "IndexTable::Refresh", e);
    }
    ReleaseFileHandle();
}

void IndexTable::BuildIndexTable(CustomReader& reader)
{
    std::string identifierA, identifierB;
    const bool useCache = !mSpeculative && GetCacheIdentifiers(identifierA, identifierB);

    RecursiveMutexLock lock(*mMutex, "IndexTable::BuildIndexTable");
    if (useCache && LoadIndexCache(identifierA, identifierB))
        return;

    VEXILO_INDEX_PROFILE("Vexilo::IndexTable::BuildIndexTable");
    bool complete = false;
    GatherSegments(reader, complete);
    if (mScanStopped.load())
        return;
    // A gathering cut short by a read error must not be kept as the file's index.
    mIndexComplete.store(complete);
    if (useCache && complete)
        SaveIndexCache(identifierA, identifierB);
    if (IsFullTableDumpWanted())
        DumpFullTable(reader);
}

void IndexTable::GatherSegments(CustomReader& reader, bool& complete)
{
    complete = false;
    try {
        for (Partition* partition = reader.headerPartition(); partition; partition = reader.nextPartition(partition)) {
            if (mSpeculative && GetSegmentCount() > 0)
                break;
            const std::uint64_t partitionOffset = partition->partitionAbsoluteOffset() - reader.runInLength();
            PartitionSegmentReader segments(reader, *partition);
            for (auto klv = segments.Next(); klv; klv = segments.Next()) {
                if (segments.UsedRawReading())
                    mHasIndexThatSDKCannotRead.store(true);
                try {
                    auto segment = std::make_unique<Segment>(*klv);
                    if (segment->bodySID() != mBodySID)
                        continue;
                    std::int64_t expected = 0;
                    mEditUnitsPerIndexSegment.compare_exchange_strong(expected, segment->indexDuration());
                    if (mFixEntries)
                        FixIndexEntries(*segment);
                    const MXF::SDK::Types::UUID id = segment->instanceUID();
                    const std::uint32_t indexSID = segment->indexSID();
                    if (AddSegment(std::move(segment), indexSID))
                        mSegmentPartitions.emplace(id, partitionOffset);
                } catch (const Exceptions::InvalidFormat&) {
                    // A segment that cannot be read is left out; the others still index the file.
                } catch (const Exceptions::InvalidIndexSegment&) {
                    // As above.
                }
            }
            if (segments.UsedRawReading())
                mHasIndexThatSDKCannotRead.store(true);
            if (segments.MetRepeatedKLV()) {
                mScanStopped.store(true);
                return;
            }
        }
        complete = true;
    } catch (const Exceptions::BaseException&) {
        // Gathering ends here; what was gathered so far is kept.
    }
}

const IndexTable::Segment* IndexTable::AddSegment(std::unique_ptr<Segment> segment, std::uint32_t indexSID)
{
    RecursiveMutexLock lock(*mMutex, "IndexTable::AddSegment");
    if (!mTable)
        mTable = std::make_shared<LibraryTable>(indexSID, mBodySID);
    const Segment* held = segment.get();
    // A segment of a start already held (a footer repeating the body's segments)
    // is dropped: the first one met stays.
    if (!mTable->add(std::move(segment), false))
        return nullptr;
    // The only segments of the directory that the library table does not hold
    // are made from the essence: the file's own segment takes their place.
    if (!mDirectory.Insert(held))
        mDirectory.Replace(held);
    return held;
}

void IndexTable::FixIndexEntries(Segment& segment)
{
    const std::size_t count = segment.indexEntryCount();
    if (count == 0)
        return;
    MXF::SDK::IndexTables::IndexEntryCore& last = segment.entryCore(count - 1);
    if (last.temporalOffset == 0 && last.keyFrameOffset == 0)
        last.temporalOffset = 1;
}

void IndexTable::CloseFile()
{
    RecursiveMutexLock lock(*mMutex, "IndexTable::CloseFile");
    if (mDataSource)
        mDataSource->CloseFile();
}

void IndexTable::ReopenFile()
{
    RecursiveMutexLock lock(*mMutex, "IndexTable::ReopenFile");
    if (mDataSource)
        mDataSource->EnsureOpen();
}

void IndexTable::ReleaseFileHandle()
{
    // A clip of many files would otherwise keep one handle per file open for the
    // index alone; the source reopens at its position when it reads again.
    if (mDataSource)
        mDataSource->CloseFile();
}

}  // namespace Vexilo
