#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MXF/SDK/Essence/ContentStorageReader.h"
#include "MXF/SDK/Essence/ElementReader.h"
#include "MXF/SDK/KLV/Packet.h"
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

class EssenceDescriptor;
class CompleteFrameWalk;
class IndexTable;

// Answers of the frame operations of a media file.
constexpr std::int32_t kFrameFound = 0;
constexpr std::int32_t kFrameReadFailed = 5;
constexpr std::int32_t kFrameNotReachable = 28;
// The host (or, without one, the memory) for a compressed frame was not there.
constexpr std::int32_t kFrameBufferFailed = static_cast<std::int32_t>(0xa00f0006u);
// Bytes ReadSPSDataForProxy reads from the start of the file.
constexpr std::uint64_t kProxyParameterSetBytes = 6144;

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

    // Frame location and frame reads (MediaFileDescriptorFrames.cpp). Clip frames
    // count from the start of the clip; frames "within the file" count from the
    // file's first edit unit (the clip frame less the descriptor's start frame).

    // Size and file offset of a clip frame's bytes: through the frame index of
    // constant-size essence when the video information holds one, else the
    // element reader. 0, or 28 when the frame cannot be reached.
    std::int32_t LocateFrame(const std::shared_ptr<EssenceDescriptor>& essence, std::int64_t clipFrame,
                             std::uint64_t& size, std::uint64_t& offset);
    // Size and file offset of the value of the video element of a frame within
    // the file (for clip-wrapped essence read by the library, edit unit 0 is the
    // whole clip). 0, or 28. Under the lock; traces fail-safe checkpoints.
    std::int32_t GetSDKFrameInfo(std::int64_t frame, std::uint64_t& size, std::uint64_t& offset);
    // Reads exactly count bytes at a file offset: 0, or 5 when fewer arrived or
    // the file has no data source. Exceptions of the data source pass.
    std::int32_t RawMediaRead(void* buffer, std::uint64_t count, std::uint64_t offset);
    // The whole value of a frame's video element (a frame within the file) in a
    // buffer of its own size. 0; 28 when the frame cannot be reached or its value
    // is not all in the file; kFrameBufferFailed when no buffer of that size can
    // be made (never more than 32 bits of bytes).
    std::int32_t ReadCompressedFrame(std::int64_t frame, std::vector<std::uint8_t>& buffer, std::uint64_t& size);
    // The first kProxyParameterSetBytes bytes of the file (the H.264 parameter sets
    // of proxy files) into a buffer of at least that size; opens the file first
    // when needed. True when all of them arrived.
    bool ReadSPSDataForProxy(std::uint8_t* buffer);
    // The key frame at or after (forward) or at or before a clip frame in display
    // order, as a clip frame. False without an index table.
    bool LocateNearestIFrame(std::int64_t frame, std::int64_t& result, bool forward);
    // The file's duration in edit units: from the constant edit-unit size over the
    // essence partitions, else from the index table. 0, or 5 with -1.
    std::int32_t GetDuration(std::int64_t& duration);
    // The KLV packet of the first data track at an edit unit of the file; empty
    // when there is none.
    void ReadDataTrackPacket(std::unique_ptr<MXF::SDK::KLV::Packet>& packet, std::uint64_t editUnit);
    // Writes a clip frame's time code into the MPEG-2 GOP header of its bytes
    // (length bytes from frame), when one starts in the first 4096 bytes before
    // any picture; the frame is left alone otherwise.
    void InsertTimeCodeIntoGOPHeader(std::int64_t clipFrame, std::uint8_t* frame, std::uint64_t length);

    // Reader factories. The video element reader is the descriptor's own and
    // lives until CloseFile; use it only under the descriptor's lock (GetLock).
    // Null without a main track.
    MXF::SDK::MXFIO::ElementReader* GetVideoElementReader();
    // The library's content-storage reader of an essence container data of the
    // Preface (made on first use); empty when the file has no such container.
    void GetContentStorageReader(std::shared_ptr<MXF::SDK::MXFIO::ContentStorageReader>& reader,
                                 std::uint32_t containerIndex);
    // The timeline track of the linked package's main essence (its edit rate is
    // the file's frame rate); null when none. Valid until CloseFile.
    const MXF::SDK::Metadata::Structural::TimelineTrack* GetMainTrack();
    // The index table may serve the readers: the descriptor has one with entries,
    // and the file is not complete, or the table is speculative, or it holds
    // segments that the library cannot read.
    bool CanUseIndexTable();

    // Audio reads (MediaFileDescriptorAudio.cpp), by sample position within the
    // file, in the file's own sample format: every audio track of the file's audio
    // description, interleaved in row order. Answers 0, -1 when the file has no
    // readable audio, -4 when the read failed; samples read is the smallest count
    // the tracks delivered, never more than asked for.
    std::int32_t ReadAudio(std::uint64_t unused, std::int64_t position, std::uint32_t count, std::uint8_t* buffer,
                           std::int32_t& samplesRead);
    // The edit unit that holds a sample position and the position's offset in it
    // (through the five-edit-unit cadence when the description has one). Always 0.
    std::int32_t GetAudioSamplePosition(std::int64_t position, std::int64_t& editUnit, std::int64_t& offset);
    // Reads count samples from an offset into an edit unit; the output holds count
    // frames of the file's bytes per frame. Under the lock.
    std::int32_t ReadSDKAudio(std::int64_t editUnit, std::int64_t offset, std::uint32_t count, std::uint8_t* buffer,
                              std::int32_t& samplesRead);
    // The element reader of a track row of the audio description: the plug-in's own
    // reader (one for every row, told the row's sound element) or the library's
    // reader of that row's track. Null when the track cannot be read. Use it only
    // under the lock.
    MXF::SDK::MXFIO::ElementReader* GetAudioElementReader(std::int32_t row);

    // The descriptor's recursive lock, for callers that make several reads as one
    // (a GOP read); and the GOP lock with the two containers it guards: frames
    // being read or decoded, and the gates of synchronous readers waiting for one.
    brellcore::threads::RecursiveMutex& GetLock() const { return mLock; }
    // The file's asynchronous reader while the file is open, else empty. A read
    // queued on it keeps its own handle, so closing the file takes none from it.
    std::shared_ptr<Tolvar::AsyncFileReader> GetAsyncFileReader() const;
    brellcore::threads::RecursiveMutex& GetGOPLock() { return mGOPLock; }
    std::set<std::int64_t>& OutstandingFrameRequests() { return mOutstandingFrameRequests; }
    std::map<std::int64_t, std::shared_ptr<brellcore::threads::Gate>>& WaitingGates() { return mWaitingGates; }
    // The gate on which synchronous callers of a frame wait: the one there is,
    // or a new closed one, which makes the caller the frame's first synchronous
    // caller (first). Under the GOP lock.
    std::shared_ptr<brellcore::threads::Gate> TakeWaitingGate(std::int64_t frame, bool& first);
    // Opens and erases the frame's gate, if it has one: for a synchronous caller
    // whose own decode files nothing for the frame (it was in the cache
    // already), so that no gate is left waiting for a decode that never comes.
    void ReleaseWaitingGate(std::int64_t frame);
    // The count of complete frames of a file without a usable index, kept so that
    // the next count goes on where the last one stopped.
    std::shared_ptr<CompleteFrameWalk> GetFrameWalk() const;
    void SetFrameWalk(std::shared_ptr<CompleteFrameWalk> walk);

    // One decoded frame of long-GOP essence for a synchronous caller: the first
    // caller of a frame decodes its GOP, later callers wait (2000 ms at most) for
    // the decoder that has the frame. The host frame buffer from the frame cache,
    // which the caller owns, or null when the frame is not in the cache
    // afterwards. Defined with the GOP decoder.
    void* DecodeGOPForFrame(std::int32_t frame, const std::uint32_t* size, std::uint32_t cacheImporterID,
                            const std::shared_ptr<MediaFileDescriptor>& self,
                            const std::shared_ptr<EssenceDescriptor>& essenceDescriptor);
    // Waits at a gate: 0 when it let the caller through within the timeout,
    // 0x200f0002 otherwise.
    static std::uint32_t PassThroughGate(brellcore::threads::Gate& gate, int milliseconds);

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
    // Which video element reader the factory rule asks for now.
    enum class VideoReaderKind { kNone, kIndexBased, kClipWrapped, kLibrary };
    VideoReaderKind ChooseVideoReaderKind();
    std::unique_ptr<MXF::SDK::MXFIO::ElementReader> MakeVideoElementReaderLocked(VideoReaderKind kind);
    void DropFrameReadersLocked();
    SharedPartitionMetadata FrameReadersMetadataLocked();
    // The audio reads' own steps (MediaFileDescriptorAudio.cpp).
    std::uint32_t ReadAudioDataIntoBuffer(MXF::SDK::MXFIO::ElementReader* reader, std::uint32_t count,
                                          std::uint32_t frameBytes, std::int64_t offset, std::uint8_t* out,
                                          std::int32_t row);
    std::uint32_t ReadMultiChannelAES3Audio(MXF::SDK::MXFIO::ElementReader* reader, std::uint32_t count,
                                            std::uint32_t channels, std::int64_t offset, std::uint8_t* out);
    std::uint32_t ReadMultiChannelALawAudio(MXF::SDK::MXFIO::ElementReader* reader, std::uint32_t count,
                                            std::uint32_t channels, std::int64_t offset, std::uint8_t* out);
    void DropAudioReadersLocked();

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
    // The frame readers, made on first use and dropped by CloseFile; guarded by
    // the lock. The header metadata they point into is held with them.
    SharedPartitionMetadata mFrameReadersMetadata;
    const MXF::SDK::Metadata::Structural::TimelineTrack* mMainTrack = nullptr;
    std::unique_ptr<MXF::SDK::MXFIO::ElementReader> mVideoElementReader;
    VideoReaderKind mVideoElementReaderKind = VideoReaderKind::kNone;
    std::map<std::uint32_t, std::shared_ptr<MXF::SDK::MXFIO::ContentStorageReader>> mContentStorageReaders;
    std::shared_ptr<CompleteFrameWalk> mFrameWalk;
    // The audio element readers, made on first use and dropped by CloseFile;
    // guarded by the lock: the plug-in's own reader serves every row, the library's
    // readers are one per row. The header metadata they point into is held with them.
    SharedPartitionMetadata mAudioReadersMetadata;
    enum class AudioReaderKind { kNone, kIndexBased, kClipWrapped, kCamera };
    struct TrackAudioReader {
        std::uint32_t mContainerIndex = 0;
        std::uint32_t mTrackIndex = 0;
        std::unique_ptr<MXF::SDK::MXFIO::ElementReader> mReader;
    };
    AudioReaderKind mAudioElementReaderKind = AudioReaderKind::kNone;
    // Set while edit units the index does not reach are read by the library's readers.
    bool mAudioLibraryReadersOnly = false;
    std::unique_ptr<MXF::SDK::MXFIO::ElementReader> mAudioElementReader;
    std::vector<TrackAudioReader> mTrackAudioReaders;
    // Scratch of the audio reads (one track's samples, raw AES3 or A-law bytes).
    std::vector<std::uint8_t> mAudioTrackScratch;
    std::vector<std::uint8_t> mAudioCodedScratch;
    // Replaced and read under the lock.
    std::shared_ptr<const HDRMasterData> mHDRMasterData;
};

using MediaFileDescriptorPtr = std::shared_ptr<MediaFileDescriptor>;

}  // namespace Vexilo
