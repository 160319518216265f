#include "file/MediaFileDescriptor.h"

#include <utility>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/GenericContainer/RP224UniversalLabels.h"
#include "MXF/SDK/IndexTables/IndexTableSegment.h"
#include "MXF/SDK/KLV/Packet.h"
#include "Tolvar/AsyncFileReader.h"
#include "brellcore/debug/CodeProfiler.h"
#include "brellcore/text/FoldCase.h"
#include "brellcore/text/Unicode.h"
#include "file/CompleteFrameWalk.h"
#include "file/mxf/DataSourceFactory.h"
#include "file/mxf/MXFDictionaries.h"
#include "file/mxf/MXFHelpers.h"
#include "file/mxf/MXFUtility.h"
#include "file/MediaFileStatus.h"
#include "host/services/SettingKeys.h"
#include "host/services/Settings.h"
#include "host/services/TraceLine.h"
#include "index/ElapsedTimer.h"
#include "index/IndexTable.h"
#include "index/PartitionScanner.h"

namespace Vexilo {
namespace {

using brellcore::threads::RecursiveMutexLock;

constexpr std::uint32_t kReaderBlockSize = 65536;
constexpr std::uint32_t kBlockGranule = 65536;
constexpr std::int32_t kDefaultReadBlockSizeKB = 1024;
constexpr std::uint32_t kP2EssenceContainerKind = 18;

namespace Structural = MXF::SDK::Metadata::Structural;

// A reader that owns what it reads through: whoever holds a copy of it keeps
// its data source (and the dictionary) alive, even after the descriptor has
// closed and let go of its own references.
MediaFileDescriptor::ReaderPtr MakeReader(const MediaFileDescriptor::DataSourcePtr& source)
{
    const MXFUtils::DictionaryPtr dictionary = MXFUtils::GetDictionary(0);
    std::shared_ptr<MXF::SDK::MetaMetadata::Dictionary> held(dictionary.get(),
                                                             [dictionary](MXF::SDK::MetaMetadata::Dictionary*) {});
    auto* reader = new CustomReader(*source, std::move(held), kReaderBlockSize);
    return MediaFileDescriptor::ReaderPtr(reader, [source](CustomReader* owned) { delete owned; });
}

// A profiler point of the descriptor, made on first use.
brellcore::debug::ProfileDataLog* ProfilePoint(const char* name)
{
    return brellcore::debug::CodeProfilerManager::Instance().CreateNewProfileDataLog(name);
}

std::u16string Text(const MXF::SDK::Types::UTF16String* text) { return text ? text->text() : std::u16string(); }

// A copy of VALUE taken under MUTEX; LABEL names the caller to the lock.
template <class T>
T LockedCopy(brellcore::threads::RecursiveMutex& mutex, const char* label, const T& value)
{
    RecursiveMutexLock lock(mutex, label);
    return value;
}

// TARGET set to VALUE under MUTEX; LABEL names the caller to the lock.
template <class T>
void LockedStore(brellcore::threads::RecursiveMutex& mutex, const char* label, T& target, T value)
{
    RecursiveMutexLock lock(mutex, label);
    target = std::move(value);
}

}  // namespace

MediaFileDescriptor::MediaFileDescriptor(std::u16string path, std::uint64_t startFrame)
    : mPath(std::move(path)), mStartFrame(startFrame)
{
}

MediaFileDescriptor::~MediaFileDescriptor() = default;

std::uint32_t MediaFileDescriptor::ReadBlockSize()
{
    const std::int32_t kilobytes = GetDebugInt(kSettingReadBlockSizeKB, kDefaultReadBlockSizeKB);
    std::uint32_t bytes = static_cast<std::uint32_t>(kilobytes) * 1024u;
    bytes &= ~(kBlockGranule - 1);
    if (bytes < kBlockGranule)
        bytes = kBlockGranule;
    // Negative or huge settings would ask for buffers of gigabytes.
    return MXFUtils::CustomFileDataSource::BoundedBufferSize(bytes) & ~(kBlockGranule - 1);
}

bool MediaFileDescriptor::OpenFile()
{
    RecursiveMutexLock lock(mLock, "MediaFileDescriptor::OpenFile");
    if (mDataSource && mReader && mAsyncFileReader)
        return true;
    bool opened = false;
    try {
        opened = OpenFileLocked();
    } catch (const MXF::SDK::Exceptions::BaseException&) {
        // A file the library cannot read is answered as not opened.
        opened = false;
    } catch (...) {
        DropFileObjectsLocked();
        throw;
    }
    // A file that cannot be read as MXF keeps nothing open: a later open starts
    // afresh instead of finding a reader and answering success.
    if (!opened)
        DropFileObjectsLocked();
    return opened;
}

bool MediaFileDescriptor::OpenFileLocked()
{
    if (mIndexTable)
        mIndexTable->ReopenFile();
    if (!mAsyncFileReader) {
        // Reads of whole pages, as a reader that bypasses the page cache needs them.
        auto asyncReader = std::make_shared<Tolvar::AsyncFileReader>(4096);
        if (asyncReader->Open(mPath) >= 0)
            mAsyncFileReader = std::move(asyncReader);
    }
    if (!mReader) {
        // A new data source for a new reader: the reader reads through the source
        // it was built over, so the two are only ever made together.
        mDataSource = CreateCustomFileDataSource(mPath, ReadBlockSize());
        if (!mDataSource || mDataSource->SizeOnDisk() == 0)
            return false;
        mReader = MakeReader(mDataSource);
    }

    InitFileStatus();

    MXF::SDK::MXFIO::Partition* header = mReader->headerPartition();
    // A file without a header partition, or whose header metadata holds no
    // Preface, is nothing this plug-in can read.
    if (!header || !ReadFileFacts())
        return false;

    ElapsedTimer timer;
    timer.Start();
    const bool ripPresent = mReader->loadRIP();
    timer.Stop();
    mRIPPresent.store(ripPresent);
    VEXILO_TRACE(kTraceVexilo, 7) << "loadRIP() time: " << timer.GetIntervalMilliseconds() << " ms" << TraceEnd;
    VEXILO_TRACE(kTraceVexilo, 7) << "MXF RIP is present in file: " << mPath << " : " << (ripPresent ? "yes" : "no")
                                  << TraceEnd;

    ReadCBRBytesPerEditUnit(*header);
    return mDataSource && mReader && mAsyncFileReader;
}

bool MediaFileDescriptor::ReadFileFacts()
{
    const SharedPartitionMetadata metadata = GetPartitionMetadata();
    Structural::Preface* preface = metadata ? Structural::findPreface(metadata.get()) : nullptr;
    if (!preface)
        return false;
    if (const MXF::SDK::Types::UniversalLabel* container = preface->essenceContainer(0)) {
        const auto [kind, wrapping] = MXF::SDK::GenericContainer::RP224UniversalLabels::essenceContainerInfo(*container);
        mEssenceContainerKind.store(kind);
        mWrappingCode.store(wrapping);
    }
    Identification facts;
    if (const Structural::Identification* identification = preface->identification(0)) {
        facts.mCompanyName = Text(identification->companyName());
        facts.mProductName = Text(identification->productName());
        facts.mVersionString = Text(identification->versionString());
        VEXILO_TRACE(kTraceVexilo, 7) << "File generated by: " << facts.mCompanyName << ", " << facts.mProductName
                                      << TraceEnd;
    }
    if (const MXF::SDK::Types::UniversalLabel* pattern = preface->operationalPattern())
        facts.mOperationalPatternLabel = brellcore::text::UTF8to16(pattern->toString(0));
    mIdentification = std::move(facts);
    return true;
}

void MediaFileDescriptor::ReadCBRBytesPerEditUnit(MXF::SDK::MXFIO::Partition& header)
{
    // A first index segment that cannot be read leaves the file variable-size;
    // the index table reads the segments again, with its own fallbacks.
    try {
        std::unique_ptr<MXF::SDK::KLV::Packet> packet = header.nextIndexTableSegmentsKLV();
        if (!packet)
            return;
        MXF::SDK::IndexTables::IndexTableSegment segment(*packet);
        if (segment.editUnitByteCount() > 0)
            mCBRBytesPerEditUnit.store(segment.editUnitByteCount());
    } catch (const MXF::SDK::Exceptions::BaseException&) {
        // See above: the file stays variable-size.
    }
}

bool MediaFileDescriptor::IsOpen() const
{
    RecursiveMutexLock lock(mLock, "MediaFileDescriptor::IsOpen");
    return mDataSource && mReader && mAsyncFileReader;
}

void MediaFileDescriptor::DropFileObjectsLocked()
{
    // The frame readers read through the reader and point into the header
    // metadata: they go first.
    DropFrameReadersLocked();
    DropAudioReadersLocked();
    mReader.reset();
    mDataSource.reset();
    mAsyncFileReader.reset();
}

bool MediaFileDescriptor::CloseFile()
{
    static brellcore::debug::ProfileDataLog* const sProfile = ProfilePoint("Vexilo::CloseFile");
    brellcore::debug::CodeProfiler profile(sProfile);
    RecursiveMutexLock lock(mLock, "CloseFile");
    DropFileObjectsLocked();
    // The header metadata of a file still being written is read anew next time.
    const std::shared_ptr<GrowingFileMonitor> monitor = mStatus ? mStatus->GetGrowingFileMonitor() : nullptr;
    if (monitor && monitor->CheckGrowth())
        ReleasePartitionMetadata();
    if (mIndexTable)
        mIndexTable->CloseFile();
    return true;
}

void MediaFileDescriptor::ReleaseFileHandles()
{
    RecursiveMutexLock lock(mLock, "ReleaseFileHandles");
    if (mDataSource)
        mDataSource->CloseFile();
    // The index table reads through a handle of its own; it reopens it when it
    // reads again.
    if (mIndexTable)
        mIndexTable->CloseFile();
}

void MediaFileDescriptor::StartFailSafeTimer()
{
    mFailSafeMode.store(true);
    if (const DataSourcePtr source = GetDataSource())
        source->SetFailSafeDeadline(MXFUtils::CustomFileDataSource::FailSafeDeadlineFromNow());
}

void MediaFileDescriptor::StopFailSafeTimer()
{
    mFailSafeMode.store(false);
    if (const DataSourcePtr source = GetDataSource())
        source->SetFailSafeDeadline(0);
}

MediaFileDescriptor::ReaderPtr MediaFileDescriptor::GetReader() const
{
    return LockedCopy(mLock, "MediaFileDescriptor::GetReader", mReader);
}

MediaFileDescriptor::DataSourcePtr MediaFileDescriptor::GetDataSource() const
{
    return LockedCopy(mLock, "MediaFileDescriptor::GetDataSource", mDataSource);
}

std::shared_ptr<IndexTable> MediaFileDescriptor::GetIndexTable() const
{
    return LockedCopy(mLock, "MediaFileDescriptor::GetIndexTable", mIndexTable);
}

void MediaFileDescriptor::SetIndexTable(std::shared_ptr<IndexTable> table)
{
    LockedStore(mLock, "MediaFileDescriptor::SetIndexTable", mIndexTable, std::move(table));
}

std::shared_ptr<CompleteFrameWalk> MediaFileDescriptor::GetFrameWalk() const
{
    return LockedCopy(mLock, "MediaFileDescriptor::GetFrameWalk", mFrameWalk);
}

void MediaFileDescriptor::SetFrameWalk(std::shared_ptr<CompleteFrameWalk> walk)
{
    LockedStore(mLock, "MediaFileDescriptor::SetFrameWalk", mFrameWalk, std::move(walk));
}

std::shared_ptr<PartitionScanner> MediaFileDescriptor::GetPartitionScanner() const
{
    return LockedCopy(mLock, "MediaFileDescriptor::GetPartitionScanner", mPartitionScanner);
}

void MediaFileDescriptor::SetPartitionScanner(std::shared_ptr<PartitionScanner> scanner)
{
    LockedStore(mLock, "MediaFileDescriptor::SetPartitionScanner", mPartitionScanner, std::move(scanner));
}

SharedPartitionMetadata MediaFileDescriptor::GetPartitionMetadata()
{
    // Under the descriptor's lock: the read moves the data source, and other
    // threads may close the file or drop the metadata meanwhile.
    RecursiveMutexLock lock(mLock, "MediaFileDescriptor::GetPartitionMetadata");
    if (mPartitionMetadata)
        return mPartitionMetadata;
    if (SharedPartitionMetadata shared = PartitionMetadataTable::Instance().Find(mPath)) {
        mPartitionMetadata = shared;
        return shared;
    }
    if (!mReader)
        return {};
    static brellcore::debug::ProfileDataLog* const sProfile = ProfilePoint("Vexilo::GetPartitionMetadata");
    brellcore::debug::CodeProfiler profile(sProfile);
    MXF::SDK::MXFIO::Partition* partition = nullptr;
    if (mComplete.load())
        partition = mReader->backwardFirstPartitionWithFinalMetadata();
    // A complete file whose only header metadata is in an open header partition.
    if (!partition)
        partition = mReader->headerPartition();
    SharedPartitionMetadata read = ReadPartitionMetadata(partition, *mReader);
    if (!read)
        return {};
    // Another opener of the path may have been quicker; its metadata is the one
    // every opener shares.
    mPartitionMetadata = PartitionMetadataTable::Instance().Add(mPath, std::move(read));
    return mPartitionMetadata;
}

void MediaFileDescriptor::ReleasePartitionMetadata()
{
    SharedPartitionMetadata dropped;
    RecursiveMutexLock lock(mLock, "MediaFileDescriptor::ReleasePartitionMetadata");
    dropped = std::move(mPartitionMetadata);
    mPartitionMetadata.reset();
    PartitionMetadataTable::Instance().Remove(mPath);
}

Structural::GenericPackage* MediaFileDescriptor::GetLinkedPackage()
{
    const SharedPartitionMetadata metadata = GetPartitionMetadata();
    const Structural::Preface* preface = metadata ? Structural::findPreface(metadata.get()) : nullptr;
    const Structural::EssenceContainerData* container = MXFUtils::FirstEssenceContainerData(preface);
    return container ? container->linkedPackage() : nullptr;
}

void MediaFileDescriptor::LoadIndexTable(std::uint32_t bodySID, bool speculative)
{
    std::shared_ptr<IndexTable> table = MetaIndexTable::Instance().Find(mPath);
    if (!table) {
        const bool fixEntries = GetProductName().find(u"iCR") != std::u16string::npos;
        table = std::make_shared<IndexTable>(mPath, GetPartitionScanner(), bodySID,
                                             static_cast<std::int64_t>(mStartFrame), fixEntries, speculative);
        table = MetaIndexTable::Instance().Add(mPath, std::move(table));
    }
    SetIndexTable(table);
    table->Refresh();
}

void MediaFileDescriptor::ScanPartitionsForRIP()
{
    if (HasRIP())
        StopGrowingFileMonitor();
    std::shared_ptr<PartitionScanner> scanner = PartitionScannerTable::Instance().Find(mPath);
    if (!scanner && !HasRIP())
        scanner = PartitionScannerTable::Instance().Add(mPath, std::make_shared<PartitionScanner>(mPath));
    if (scanner)
        SetPartitionScanner(scanner);
    if (!scanner || !scanner->GenerateRIP(PartitionScanner::kDescriptorByteLimit))
        return;
    std::unique_ptr<MXF::SDK::Packs::RandomIndexPack> pack;
    scanner->BuildRandomIndexPack(pack);
    RecursiveMutexLock lock(mLock, "ScanPartitionsForRIP");
    if (mReader)
        mRIPPresent.store(mReader->LoadRIP(std::move(pack)));
}

void MediaFileDescriptor::InitFileStatus()
{
    RecursiveMutexLock lock(mLock, "MediaFileDescriptor::InitFileStatus");
    bool asked = false;
    if (!mStatus) {
        mStatus = MediaFileStatusTable::Instance().FindOrAddStatus(mPath, [this, &asked] {
            asked = true;
            return HasFooter() || HasFooterPartition();
        });
    }
    // A status that an earlier open found incomplete may predate the footer: a
    // file that has one now has finished, for every opener of the path, and the
    // header metadata kept from while it was written gives way to the final one.
    if (!asked && !mStatus->IsComplete() && (HasFooter() || HasFooterPartition())) {
        mStatus->MarkComplete();
        ReleasePartitionMetadata();
    }
    mComplete.store(mStatus->IsComplete());
}

bool MediaFileDescriptor::HasFooter()
{
    RecursiveMutexLock lock(mLock, "MediaFileDescriptor::HasFooter");
    if (mComplete.load() || !mReader)
        return mComplete.load();
    bool footer = false;
    try {
        footer = mReader->lastPartitionFromHeaderFooterOffset() != nullptr;
    } catch (const MXF::SDK::Exceptions::BaseException&) {
        // A footer that cannot be read counts as none.
        footer = false;
    }
    mComplete.store(footer);
    return footer;
}

bool MediaFileDescriptor::HasFooterPartition()
{
    RecursiveMutexLock lock(mLock, "MediaFileDescriptor::HasFooterPartition");
    if (mComplete.load())
        return true;
    if (!mReader)
        return false;
    constexpr std::uint64_t kFooterSearchBytes = 2097152;
    const MXF::SDK::MXFIO::Partition* last = mReader->lastPartition(kFooterSearchBytes);
    if (last && last->pack().isFooter())
        mComplete.store(true);
    return mComplete.load();
}

std::shared_ptr<MediaFileStatus> MediaFileDescriptor::StatusCopy() const
{
    return LockedCopy(mLock, "MediaFileDescriptor::GetStatus", mStatus);
}

std::shared_ptr<MediaFileStatus> MediaFileDescriptor::GetStatus() const { return StatusCopy(); }

bool MediaFileDescriptor::IsGrowing() const
{
    const std::shared_ptr<MediaFileStatus> status = StatusCopy();
    return status && status->IsGrowing();
}

void MediaFileDescriptor::StopGrowingFileMonitor()
{
    if (const std::shared_ptr<MediaFileStatus> status = StatusCopy())
        status->DropGrowingFileMonitor();
}

void MediaFileDescriptor::SetGrowing(bool growing)
{
    if (!growing)
        StopGrowingFileMonitor();
}

bool MediaFileDescriptor::IsP2File() const
{
    return GetEssenceContainerKind() == kP2EssenceContainerKind &&
           brellcore::text::FoldCase(GetCompanyName()) == brellcore::text::FoldCase(u"Panasonic");
}

std::u16string MediaFileDescriptor::GetCompanyName() const
{
    return LockedCopy(mLock, "MediaFileDescriptor::GetCompanyName", mIdentification.mCompanyName);
}

std::u16string MediaFileDescriptor::GetProductName() const
{
    return LockedCopy(mLock, "MediaFileDescriptor::GetProductName", mIdentification.mProductName);
}

std::u16string MediaFileDescriptor::GetVersionString() const
{
    return LockedCopy(mLock, "MediaFileDescriptor::GetVersionString", mIdentification.mVersionString);
}

std::u16string MediaFileDescriptor::GetOperationalPatternLabel() const
{
    return LockedCopy(mLock, "MediaFileDescriptor::GetOperationalPatternLabel",
                      mIdentification.mOperationalPatternLabel);
}

AudioInfo MediaFileDescriptor::GetAudioInfo() const
{
    return LockedCopy(mLock, "MediaFileDescriptor::GetAudioInfo", mAudioInfo);
}

void MediaFileDescriptor::SetAudioInfo(const AudioInfo& info)
{
    LockedStore(mLock, "MediaFileDescriptor::SetAudioInfo", mAudioInfo, info);
}

VideoInfo MediaFileDescriptor::GetVideoInfo() const
{
    return LockedCopy(mLock, "MediaFileDescriptor::GetVideoInfo", mVideoInfo);
}

void MediaFileDescriptor::SetVideoInfo(const VideoInfo& info)
{
    LockedStore(mLock, "MediaFileDescriptor::SetVideoInfo", mVideoInfo, info);
}

TimecodeRecord MediaFileDescriptor::GetTimecodeRecord() const
{
    return LockedCopy(mLock, "MediaFileDescriptor::GetTimecodeRecord", mTimecodeRecord);
}

void MediaFileDescriptor::SetTimecodeRecord(const TimecodeRecord& record)
{
    LockedStore(mLock, "MediaFileDescriptor::SetTimecodeRecord", mTimecodeRecord, record);
}

}  // namespace Vexilo
