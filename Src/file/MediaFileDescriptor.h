#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "MXF/SDK/MXFIO/Reader.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "brellcore/threads/Gate.h"
#include "brellcore/threads/RecursiveMutex.h"
#include "file/HDRMasterData.h"
#include "file/mxf/CustomFileDataSource.h"
#include "file/SharedTables.h"
#include "host/services/AudioInfo.h"
#include "host/services/TimecodeRecord.h"
#include "host/services/VideoInfo.h"
#include "index/CustomReader.h"

class MediaFileStatus;
class PartitionScanner;

namespace Tolvar {
class AsyncFileReader;
}

namespace Vexilo {

class CompleteFrameWalk;
class IndexTable;

// One opened MXF file of a clip: its reader and data source, the host's
// asynchronous file reader on it, its header metadata and what is learnt once
// per path and shared with every other descriptor of the same file (header
// metadata, index table, partition scanner, file status). Held by shared
// pointer; it can be opened, can give its handle back while staying open, and
// can be closed and opened again any number of times.
//
// Lock order: the descriptor's lock before its GOP lock, and before the lock of
// any path-keyed table; never the other way round.
class MediaFileDescriptor {
public:
    using ReaderPtr = std::shared_ptr<CustomReader>;
    using DataSourcePtr = std::shared_ptr<MXFUtils::CustomFileDataSource>;

    // Essence-container kind before the first open, and wrapping code then.
    static constexpr std::uint32_t kUnknownEssenceContainerKind = 0;
    static constexpr std::uint32_t kUnknownWrapping = 2;

    MediaFileDescriptor(std::u16string path, std::uint64_t startFrame);
    ~MediaFileDescriptor();
    MediaFileDescriptor(const MediaFileDescriptor&) = delete;
    MediaFileDescriptor& operator=(const MediaFileDescriptor&) = delete;

    // Opens what is missing of the data source, the reader and the asynchronous
    // file reader, and reads the header metadata, identification and file status
    // on the first open. True when the file is open afterwards. A file that is
    // not MXF, or whose header metadata cannot be read or holds no Preface,
    // answers false and keeps nothing open, so the next call tries again.
    bool OpenFile();
    bool IsOpen() const;
    // Releases the file objects; what was learnt about the file stays, so a
    // reopen is cheap. A reader copy still held elsewhere keeps its own data
    // source (and so its handle) until it is dropped. Always true.
    bool CloseFile();
    // Gives the operating-system handles of the data source and of the index
    // table back; the next read reopens them transparently.
    void ReleaseFileHandles();

    void StartFailSafeTimer();
    void StopFailSafeTimer();
    bool IsFailSafeMode() const { return mFailSafeMode.load(); }

    // Copies of the shared file objects. A reader copy keeps the data source it
    // reads through alive for as long as the copy lives.
    ReaderPtr GetReader() const;
    DataSourcePtr GetDataSource() const;
    std::shared_ptr<IndexTable> GetIndexTable() const;
    void SetIndexTable(std::shared_ptr<IndexTable> table);
    std::shared_ptr<PartitionScanner> GetPartitionScanner() const;
    void SetPartitionScanner(std::shared_ptr<PartitionScanner> scanner);

    // The file's header metadata: the descriptor's own, else the path's shared
    // one, else read from the file (the final metadata of a complete file, the
    // header partition's otherwise) and shared. Exceptions of the read pass.
    SharedPartitionMetadata GetPartitionMetadata();
    // Drops the header metadata here and from the path's table, so the next open
    // reads it anew.
    void ReleasePartitionMetadata();
    // The linked package of the Preface's first essence container data, or null.
    // Points into the header metadata, which the caller keeps alive.
    MXF::SDK::Metadata::Structural::GenericPackage* GetLinkedPackage();

    // The path's index table (made and shared on the first call), refreshed.
    void LoadIndexTable(std::uint32_t bodySID, bool speculative);
    // Gives the reader a Random Index Pack built by the path's partition scanner
    // when the file has none of its own.
    void ScanPartitionsForRIP();

    // The shared status of the path; the first descriptor of a path decides
    // whether the file is complete.
    void InitFileStatus();
    bool HasFooter();
    bool HasFooterPartition();
    bool IsGrowing() const;
    void StopGrowingFileMonitor();
    void SetGrowing(bool growing);
    std::shared_ptr<MediaFileStatus> GetStatus() const;
    bool IsComplete() const { return mComplete.load(); }

    bool HasRIP() const { return mRIPPresent.load(); }
    std::uint32_t GetWrappingKind() const { return mWrappingCode.load(); }
    std::uint32_t GetEssenceContainerKind() const { return mEssenceContainerKind.load(); }
    std::uint32_t GetCBRBytesPerEditUnit() const { return mCBRBytesPerEditUnit.load(); }
    // Essence-container kind 18 and a company name that reads "Panasonic" in any
    // letter case.
    bool IsP2File() const;

    const std::u16string& GetPath() const { return mPath; }
    std::uint64_t GetStartFrame() const { return mStartFrame; }
    std::u16string GetCompanyName() const;
    std::u16string GetProductName() const;
    std::u16string GetVersionString() const;
    // The Preface's operational-pattern label as dotted text; empty when none.
    std::u16string GetOperationalPatternLabel() const;

    // The descriptions the file-information request fills and the reads use.
    AudioInfo GetAudioInfo() const;
    void SetAudioInfo(const AudioInfo& info);
    VideoInfo GetVideoInfo() const;
    void SetVideoInfo(const VideoInfo& info);
    TimecodeRecord GetTimecodeRecord() const;
    void SetTimecodeRecord(const TimecodeRecord& record);

    // The count of complete frames of a file without a usable index, kept so that
    // the next count goes on where the last one stopped.
    std::shared_ptr<CompleteFrameWalk> GetFrameWalk() const;
    void SetFrameWalk(std::shared_ptr<CompleteFrameWalk> walk);

    // File-level metadata that the header metadata does not model
    // (MediaFileDescriptorMetadata.cpp). LocateGlobalHDRData reads the HDR
    // mastering-display document of the generic-stream partition just before
    // the footer and answers whether its MasteringDisplay was found; the HDR
    // getters answer false (the PQ flag: false) while there is no master data.
    bool LocateGlobalHDRData();
    std::shared_ptr<const HDRMasterData> GetHDRMasterData() const;
    // Red x, red y, blue x, blue y, green x, green y.
    bool GetHDRPrimaries(float primaries[6]) const;
    bool GetHDRWhitePoint(float whitePoint[2]) const;
    bool IsHDRTransferPQ() const;
    // The value of the P2 descriptive-metadata KLV of the header partition, found
    // before the essence of the first body partition; false when there is none.
    bool LocateP2DescriptiveMetadata(std::string& metadata);

    // The read buffer size from "Vexilo.ReadBlockSizeinKB": a multiple of 64 KiB,
    // at least 64 KiB and never more than a data source accepts.
    static std::uint32_t ReadBlockSize();

private:
    struct Identification {
        std::u16string mCompanyName;
        std::u16string mProductName;
        std::u16string mVersionString;
        std::u16string mOperationalPatternLabel;
    };

    // The steps of an open that read the file; they run under the lock.
    bool OpenFileLocked();
    bool ReadFileFacts();
    SharedPartitionMetadata ReadPartitionMetadataLocked();
    void ReadCBRBytesPerEditUnit(MXF::SDK::MXFIO::Partition& header);
    void DropFileObjectsLocked();
    std::shared_ptr<MediaFileStatus> StatusCopy() const;

    const std::u16string mPath;
    ReaderPtr mReader;
    DataSourcePtr mDataSource;
    std::shared_ptr<Tolvar::AsyncFileReader> mAsyncFileReader;
    AudioInfo mAudioInfo;
    VideoInfo mVideoInfo;
    TimecodeRecord mTimecodeRecord;
    Identification mIdentification;
    std::atomic<bool> mRIPPresent{true};
    const std::uint64_t mStartFrame;
    std::shared_ptr<MediaFileStatus> mStatus;
    SharedPartitionMetadata mPartitionMetadata;
    mutable brellcore::threads::RecursiveMutex mLock;
    std::atomic<std::uint32_t> mEssenceContainerKind{kUnknownEssenceContainerKind};
    std::atomic<std::uint32_t> mWrappingCode{kUnknownWrapping};
    std::shared_ptr<IndexTable> mIndexTable;
    std::shared_ptr<PartitionScanner> mPartitionScanner;
    // Frames whose GOP is being read or decoded, and the gates on which
    // synchronous callers of a frame wait; guarded by the GOP lock.
    std::set<std::int64_t> mOutstandingFrameRequests;
    std::map<std::int64_t, std::shared_ptr<brellcore::threads::Gate>> mWaitingGates;
    brellcore::threads::RecursiveMutex mGOPLock;
    std::atomic<bool> mComplete{false};
    std::atomic<std::uint32_t> mCBRBytesPerEditUnit{0};
    std::atomic<bool> mFailSafeMode{false};
    std::shared_ptr<CompleteFrameWalk> mFrameWalk;
    // Replaced and read under the lock.
    std::shared_ptr<const HDRMasterData> mHDRMasterData;
};

using MediaFileDescriptorPtr = std::shared_ptr<MediaFileDescriptor>;

}  // namespace Vexilo
