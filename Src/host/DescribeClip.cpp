#include "host/DescribeClip.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "brellcore/utility/Guid.h"
#include "essence/EssenceDescriptor.h"
#include "essence/IEssenceDescriptorSupport.h"
#include "file/mxf/HelperSuites.h"
#include "file/mxf/MXFHelpers.h"
#include "file/MediaFileDescriptorFrames.h"
#include "file/mxf/OperationalPattern.h"
#include "host/AudioDescription.h"
#include "host/services/ExceptionTrace.h"
#include "host/services/SuiteCache.h"
#include "host/services/TraceLine.h"
#include "host/ClipInfoSteps.h"
#include "host/HandlerSteps.h"
#include "hostsdk/FileManagerSuite.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/Records.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/SuiteNames.h"
#include "hostsdk/UsageReportingSuite.h"
#include "index/IndexTable.h"

namespace Vexilo {
namespace {

namespace Record = hostsdk::FileInfoRecord;
using hostsdk::ReadField;
using hostsdk::WriteField;

constexpr std::uint32_t kBlockFrames = 32768;
// No real clip needs a larger sample block.
constexpr std::uint64_t kMaxBlockBytes = 256u << 20;
constexpr std::uint32_t kBigEndianSampleTypes[] = {8, 9, 10};

template <class Suite>
const Suite* HostSuite(const char* name, std::int32_t version)
{
    return static_cast<const Suite*>(GetSuite(name, version));
}

// Audio and video of the clip by its essence containers.
struct EssencePresence {
    bool mVideo = false;
    bool mAudio = false;
};

EssencePresence FindEssence(const Structural::Preface* preface)
{
    EssencePresence presence;
    for (std::uint32_t i = 0; !(presence.mVideo && presence.mAudio); ++i) {
        const Structural::EssenceContainerData* container = GetEssenceContainerData(i, preface);
        if (!container)
            break;
        switch (ClassifyEssenceContainer(container)) {
        case kEssencePictureOnly:
            presence.mVideo = true;
            break;
        case kEssenceSoundOnly:
            presence.mAudio = true;
            break;
        default:
            presence.mVideo = presence.mAudio = true;
            break;
        }
    }
    return presence;
}

void ReportHDRUse(IEssenceDescriptorSupport& support, const std::u16string& path)
{
    std::uint8_t pq = 0;
    float primaries[6] = {};
    float whitePoint[2] = {};
    if (!support.GetHDRMasterData(pq, primaries, whitePoint) || !pq)
        return;
    const auto* suite = HostSuite<hostsdk::UsageReportingSuite>(hostsdk::kUsageReportingSuite,
                                                                hostsdk::kUsageReportingSuiteVersion);
    if (suite && suite->reportUsage)
        suite->reportUsage(path.c_str(), BuildHDRReportText(primaries, whitePoint).c_str());
}

// The counts are what the files declare: a sum beyond 64 bits stays at the
// largest count rather than wrapping.
std::int64_t TotalAudioSamples(const ParentMediaContainer& container)
{
    std::int64_t total = 0;
    for (const MediaSegmentPtr& segment : container.GetSegments()) {
        const MediaFileDescriptorPtr file = segment->GetFile(0);
        const std::int64_t count = file ? file->GetAudioInfo().mSampleCount : 0;
        if (__builtin_add_overflow(total, count, &total))
            return count > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return total;
}

// An estimate from the file size for a file without a usable index.
std::int64_t MeasureFileData(const ParentMediaContainer& container, MediaFileDescriptor& primary,
                             const EssenceDescriptor* essence, const VideoInfo& video)
{
    FileDataLayout layout;
    const MediaSegmentList& segments = container.GetSegments();
    if (!segments.empty())
        if (const MediaFileDescriptorPtr first = segments.front()->GetFile(0))
            layout.mBitRate = first->GetAudioInfo().mBitRate;
    layout.mBitRate += essence ? essence->mBitRate : 0;
    if (layout.mBitRate < 1)
        return 0;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(std::filesystem::path(primary.GetPath()), error);
    if (error)
        return 0;
    layout.mFileSize = size;
    layout.mEditRateNumerator = video.mEditRateNumerator;
    layout.mEditRateDenominator = video.mEditRateDenominator;
    layout.mConstantEditUnitBytes = primary.GetCBRBytesPerEditUnit();
    layout.mFirstFrameOffset = essence ? essence->mFirstFrameFileOffset : 0;
    std::uint64_t frameSize = 0, frameOffset = 0;
    if (primary.GetWrappingKind() == 0 && primary.GetSDKFrameInfo(1, frameSize, frameOffset) == kFrameFound)
        layout.mSecondFrameOffset = frameOffset;
    layout.mGrowing = primary.IsGrowing();
    return EstimateFramesFromFileSize(layout);
}

// The duration of a finished file that is not long GOP, bounded by the essence
// it holds: a file of constant-size edit units holds as many as its partitions
// have room for, and no file holds more frames than it has bytes. -1 when the
// declared duration is beyond the file and nothing measures what it holds.
std::int64_t DurationTheEssenceHolds(MediaFileDescriptor& file, std::int64_t declared)
{
    if (declared <= 0)
        return declared;
    std::int64_t measured = 0;
    if (file.GetCBRBytesPerEditUnit() != 0) {
        if (file.GetDuration(measured) == kFrameFound && measured > 0 && measured < declared)
            return measured;
        return declared;
    }
    const MediaFileDescriptor::DataSourcePtr source = file.GetDataSource();
    if (source && static_cast<std::uint64_t>(declared) <= source->SizeOnDisk())
        return declared;
    if (file.GetDuration(measured) == kFrameFound && measured > 0 && measured < declared)
        return measured;
    return -1;
}

// Sound wrapped with video is no longer than the frames it is wrapped with.
void BoundSamplesByFrames(AudioInfo& audio, const VideoInfo& video)
{
    const std::int64_t carried = AudioSamplesForDuration(
        {video.mEditRateNumerator, video.mEditRateDenominator, video.mDuration}, audio.mSampleRate);
    if (carried > 0 && audio.mSampleCount > carried)
        audio.mSampleCount = carried;
}

// Line breaks and backslashes escaped, so that a text is one trace line.
std::u16string OneLine(const std::u16string& text)
{
    std::u16string line;
    for (const char16_t c : text) {
        if (c == u'\n')
            line += u"\\n";
        else if (c == u'\\')
            line += u"\\\\";
        else if (c != u'\r')
            line.push_back(c);
    }
    return line;
}

// The facts of the report that the record has no field for.
void TraceReportedFacts(const TimecodeRecord& timecode, const std::u16string& details)
{
    VEXILO_TRACE(kTraceVexilo, 6) << "File information: start timecode " << timecode.mStartTimecode << TraceEnd;
    VEXILO_TRACE(kTraceVexilo, 6) << "File information: analysis " << OneLine(details) << TraceEnd;
}

// False, leaving the handler as it was, when the clip's sample block would
// exceed what any real clip needs.
bool ConfigureAudioHandler(AudioHandler& handler, const void* record, std::uint32_t bytesPerSample,
                           AudioReaderFunction reader, bool growing)
{
    const std::uint32_t channels = ReadField<std::uint32_t>(record, Record::kAudioChannels);
    const std::uint64_t blockBytes = std::uint64_t(channels) * bytesPerSample * kBlockFrames;
    if (blockBytes > kMaxBlockBytes)
        return false;
    handler.SetPositionMode(0);
    handler.SetChannels(channels, channels);
    handler.SetDuration(ReadField<std::int64_t>(record, Record::kAudioSampleCount));
    handler.SetBytesPerSample(bytesPerSample);
    handler.SetBlockBytes(static_cast<std::uint32_t>(blockBytes));
    handler.SetReader(reader);
    const std::uint32_t sampleType = ReadField<std::uint32_t>(record, Record::kAudioSampleType);
    bool bigEndian = false;
    for (std::uint32_t type : kBigEndianSampleTypes)
        bigEndian = bigEndian || type == sampleType;
    handler.SetSampleFormat(bigEndian ? AudioHandler::kBigEndianIntegers : AudioHandler::kLittleEndianIntegers);

    // The host's cache keys normalised blocks by this identity. Until the host's
    // media cache can name the file, every clip gets an identity of its own, so
    // no clip is ever served another's audio; the clip keeps it through later
    // requests, so that the blocks it filed are found again. A file still being
    // written gets a new one each time.
    AudioHandler::CacheIdentity identity = handler.GetCacheIdentity();
    if (!handler.IsCacheEnabled() || identity[0] == '\0' || growing) {
        identity = AudioHandler::CacheIdentity{};
        const std::string text = brellcore::utility::Guid::CreateUnique().AsUTF8String();
        text.copy(identity.data(), identity.size() - 1);
    }
    handler.EnableHostCache(AcquireVrastSuite(),
                            GetSuite(hostsdk::kVrastCreatorSuite, hostsdk::kVrastCreatorSuiteVersion),
                            GetSuite(hostsdk::kVrastCacheSuite, hostsdk::kVrastCacheSuiteVersion), identity,
                            ReadField<std::int32_t>(record, Record::kPersistentTag));
    return true;
}

// What the file-information request works on and settles, step by step.
struct ClipInfoState {
    ClipInfoRequest& mRequest;
    void* mRecord;
    std::u16string mAccessPath{};
    MediaFileDescriptorPtr mPrimary{};
    PartitionMetadataPtr mMetadata{};
    const Structural::Preface* mPreface = nullptr;
    std::uint32_t mOperationalPatternKind = 0;
    EssencePresence mPresence{};
    MediaSegmentList mSegments{};
    VideoInfo mVideo{};
    TimecodeRecord mTimecode{};
    ClipTiming mTiming{};
    // Whether the video gave the clip its name; the audio's name is written only
    // when it did not. The record's own field is not read for this: it holds
    // whatever the host left there until the plug-in writes it.
    bool mClipNameWritten = false;
    std::uint32_t mBytesPerSample = 0;
    bool mHasVideo = false;  // as the record reports them
    bool mHasAudio = false;
    // The answer so far; for a clip without video the last audio description's.
    InfoOutcome mResult = InfoOutcome::kSuccess;
};

ParentMediaContainer& Container(const ClipInfoState& s) { return *s.mRequest.mContainer; }

InfoOutcome FindPreface(ClipInfoState& s)
{
    s.mPrimary = Container(s).GetPrimaryDescriptor();
    if (!s.mPrimary)
        return InfoOutcome::kNoPrimaryFile;
    s.mMetadata = s.mPrimary->GetPartitionMetadata();
    s.mPreface = s.mMetadata ? Structural::findPreface(s.mMetadata.get()) : nullptr;
    if (!s.mPreface)
        return InfoOutcome::kNoPreface;
    return InfoOutcome::kSuccess;
}

// The operational pattern, whether video and audio are there, and the segments.
InfoOutcome ClassifyClip(ClipInfoState& s)
{
    if (const auto* pattern = s.mPreface->operationalPattern())
        s.mOperationalPatternKind = GetOperationalPatternKind(*pattern);
    s.mPresence = FindEssence(s.mPreface);
    s.mVideo.mOperationalPatternKind = s.mOperationalPatternKind;
    s.mSegments = Container(s).GetSegments();
    return InfoOutcome::kSuccess;
}

InfoOutcome DescribeVideo(ClipInfoState& s)
{
    if (!s.mPresence.mVideo)
        return InfoOutcome::kSuccess;
    VEXILO_TRACE(kTraceVexilo, 6) << "Open video files: " << s.mSegments.size() << TraceEnd;
    for (const MediaSegmentPtr& segment : s.mSegments) {
        // Nothing found in one file of the clip is taken for the next one's.
        s.mVideo = VideoInfo();
        s.mVideo.mOperationalPatternKind = s.mOperationalPatternKind;
        s.mTimecode = TimecodeRecord();
        const MediaFileDescriptorPtr file = segment->GetPrimary();
        const InfoOutcome opened = OpenAndIndex(Container(s), s.mRequest.mSupport, s.mRequest.mImporter, file,
                                                s.mRecord, s.mVideo, s.mTimecode);
        if (opened != InfoOutcome::kSuccess)
            return opened;
        if (!s.mVideo.mLongGOP && file->HasFooter()) {
            const std::int64_t held = DurationTheEssenceHolds(*file, s.mVideo.mDuration);
            if (held < 0)
                return InfoOutcome::kDurationBeyondFile;
            s.mVideo.mDuration = held;
            WriteField<std::int64_t>(s.mRecord, Record::kFileDataSize, held);
        }
        file->SetVideoInfo(s.mVideo);
        file->SetTimecodeRecord(s.mTimecode);
        s.mTiming = {ReadField<std::uint32_t>(s.mRecord, Record::kEditRateNumerator),
                     ReadField<std::uint32_t>(s.mRecord, Record::kEditRateDenominator), s.mVideo.mDuration};
        if (!s.mVideo.mClipName.empty()) {
            WriteRecordText(s.mRecord, Record::kClipName, Record::kClipNameCapacity, s.mVideo.mClipName);
            s.mClipNameWritten = true;
        }
    }
    if (s.mRequest.mSupport)
        ReportHDRUse(*s.mRequest.mSupport, s.mAccessPath);
    return InfoOutcome::kSuccess;
}

InfoOutcome DescribeAudio(ClipInfoState& s)
{
    if (!s.mPresence.mAudio)
        return InfoOutcome::kSuccess;
    const bool video = s.mPresence.mVideo;
    for (const MediaSegmentPtr& segment : s.mSegments) {
        MediaFileDescriptorPtr file = segment->GetFile(0);
        bool isNew = false;
        const MediaFileDescriptorPtr segmentPrimary = segment->GetPrimary();
        if (video && file && file == segmentPrimary) {
            // The audio is read through a descriptor of its own that shares what
            // was learnt of this segment's file.
            file = std::make_shared<MediaFileDescriptor>(segmentPrimary->GetPath(),
                                                         static_cast<std::uint64_t>(segment->GetStartPosition()));
            file->SetPartitionScanner(segmentPrimary->GetPartitionScanner());
            file->SetIndexTable(segmentPrimary->GetIndexTable());
            isNew = true;
        }
        AudioInfo audio;
        const InfoOutcome described = GetAudioInfo(file, Container(s).GetEssenceDescriptor(), audio,
                                                   video ? nullptr : &s.mTimecode, s.mTiming);
        if (!video && file)
            file->SetTimecodeRecord(s.mTimecode);
        if (described == InfoOutcome::kSuccess && video && segmentPrimary)
            BoundSamplesByFrames(audio, segmentPrimary->GetVideoInfo());
        if (described == InfoOutcome::kSuccess && audio.mSampleCount != 0 && file) {
            file->SetAudioInfo(audio);
            if (isNew)
                segment->AddFile(file);
        }
        if (!video)
            s.mResult = described;
    }
    return InfoOutcome::kSuccess;
}

InfoOutcome ReportAudioTotals(ClipInfoState& s)
{
    void* record = s.mRecord;
    if (!s.mSegments.empty()) {
        const MediaSegmentPtr& first = s.mSegments.front();
        for (std::int32_t i = 0;; ++i) {
            const MediaFileDescriptorPtr file = first->GetFile(i);
            if (!file)
                break;
            const AudioInfo audio = file->GetAudioInfo();
            if (i == 0) {
                if (audio.mChannelCount == 0 || audio.mSampleCount == 0)
                    break;
                WriteField<std::uint8_t>(record, Record::kHasAudio, 1);
                WriteField<std::uint32_t>(record, Record::kAudioReserved194, 0);
                WriteField<std::uint8_t>(record, Record::kAudioReserved219, 0);
                WriteField<std::uint32_t>(record, Record::kAudioChannels, audio.mChannelCount);
                WriteField<float>(record, Record::kAudioSampleRate, static_cast<float>(audio.mSampleRate));
                WriteField<std::uint32_t>(record, Record::kAudioSampleType, audio.mSampleType);
                WriteField<std::int64_t>(record, Record::kAudioSampleCount, audio.mSampleCount);
                s.mBytesPerSample = (audio.mBitsPerSample + 7) / 8;
                if (!audio.mClipName.empty() && !s.mClipNameWritten)
                    WriteRecordText(record, Record::kClipName, Record::kClipNameCapacity, audio.mClipName);
            } else {
                WriteField<std::uint32_t>(record, Record::kAudioChannels,
                                          ReadField<std::uint32_t>(record, Record::kAudioChannels) +
                                              audio.mChannelCount);
            }
        }
    }
    s.mHasVideo = ReadField<std::uint8_t>(record, Record::kHasVideo) == 1;
    s.mHasAudio = ReadField<std::uint8_t>(record, Record::kHasAudio) == 1;
    return InfoOutcome::kSuccess;
}

InfoOutcome SetUpAudioHandler(ClipInfoState& s)
{
    if (s.mHasAudio && s.mRequest.mAudioHandler &&
        !ConfigureAudioHandler(*s.mRequest.mAudioHandler, s.mRecord, s.mBytesPerSample, s.mRequest.mAudioReader,
                               s.mPrimary->IsGrowing()))
        return InfoOutcome::kAudioBlockTooLarge;
    return InfoOutcome::kSuccess;
}

InfoOutcome ReportPresence(ClipInfoState& s)
{
    if (!s.mHasVideo && !s.mHasAudio && s.mResult != InfoOutcome::kNoEssenceDescriptor)
        s.mResult = InfoOutcome::kNoVideoNoAudio;
    if (s.mHasVideo && !s.mHasAudio && s.mPrimary->GetVideoInfo().mDuration == 1)
        WriteField<std::uint8_t>(s.mRecord, Record::kSingleFrame, 1);

    const auto* fileManager =
        HostSuite<hostsdk::FileManagerSuite>(hostsdk::kFileManagerSuite, hostsdk::kFileManagerSuiteVersion);
    if (fileManager && fileManager->setOpenFileCount)
        fileManager->setOpenFileCount(s.mRequest.mFileReference, Container(s).CountOpenFiles());
    return InfoOutcome::kSuccess;
}

InfoOutcome SettleSpannedDuration(ClipInfoState& s)
{
    if (s.mSegments.size() <= 1)
        return InfoOutcome::kSuccess;
    const std::int64_t duration = Container(s).GetDuration();
    WriteField<std::int64_t>(s.mRecord, Record::kFileDataSize, duration);
    s.mTiming.mDuration = duration;
    s.mVideo.mDuration = duration;
    const std::int64_t samples = TotalAudioSamples(Container(s));
    if (samples > 0) {
        if (s.mRequest.mAudioHandler)
            s.mRequest.mAudioHandler->SetDuration(samples);
        WriteField<std::int64_t>(s.mRecord, Record::kAudioSampleCount, samples);
    }
    return InfoOutcome::kSuccess;
}

// A clip without a footer, or whose length is not known, is measured now.
// Only a clip with video: without it there is no frame rate to measure with
// (the estimate from the file size answers 0 for it, and a length counted in
// the sound's edit units is no frame count).
InfoOutcome MeasureOpenEndedDuration(ClipInfoState& s)
{
    MediaFileDescriptor& primary = *s.mPrimary;
    void* record = s.mRecord;
    if (!s.mHasVideo || (ReadField<std::int64_t>(record, Record::kFileDataSize) >= 0 && primary.HasFooter()))
        return InfoOutcome::kSuccess;
    const EssenceDescriptor* essence = s.mRequest.mImporter.mEssenceDescriptor.get();
    std::int64_t duration = ReadField<std::int64_t>(record, Record::kFileDataSize);
    if (s.mVideo.mLongGOP && essence && !essence->IsProxy()) {
        std::int64_t indexed = 0;
        if (const std::shared_ptr<IndexTable> table = primary.GetIndexTable()) {
            duration = static_cast<std::int32_t>(table->GetDuration()) -
                       static_cast<std::int32_t>(essence->mStartOffset);
            indexed = table->GetTotalEntryCount() - essence->mStartOffset;
        }
        // No index yet, or none yet for the last partitions (a file being
        // written, or cut before its footer): the complete frames that are
        // there, when there are more than the index holds.
        const std::int64_t counted = CountCompleteFrames(primary) - essence->mStartOffset;
        if (counted > 0 && counted > std::max(duration, indexed))
            duration = counted;
        if (duration < 1 && primary.IsGrowing())
            duration = 1;
    } else if (duration >= 0) {
        duration = MeasureFileData(Container(s), primary, essence, s.mVideo);
    } else if (primary.HasFooter()) {
        std::int64_t measured = 0;
        if (primary.GetDuration(measured) == kFrameFound)
            duration = measured;
    } else {
        duration = MeasureFileData(Container(s), primary, essence, s.mVideo);
    }
    WriteField<std::int64_t>(record, Record::kFileDataSize, duration);
    s.mVideo.mDuration = duration;
    s.mTiming.mDuration = duration;
    primary.SetVideoInfo(s.mVideo);
    if (s.mHasAudio && duration > 0 && !s.mSegments.empty()) {
        const MediaSegmentPtr& first = s.mSegments.front();
        for (std::int32_t i = 0;; ++i) {
            const MediaFileDescriptorPtr file = first->GetFile(i);
            if (!file)
                break;
            AudioInfo audio = file->GetAudioInfo();
            const std::int64_t samples = AudioSamplesForDuration(s.mTiming, audio.mSampleRate);
            if (samples > 0) {
                audio.mSampleCount = samples;
                file->SetAudioInfo(audio);
                if (s.mRequest.mAudioHandler)
                    s.mRequest.mAudioHandler->SetDuration(samples);
                WriteField<std::int64_t>(record, Record::kAudioSampleCount, samples);
            }
        }
    }
    return InfoOutcome::kSuccess;
}

// A clip with video but no frame to show is no clip; a file being written
// that holds no complete frame yet counts as one frame long.
InfoOutcome RefuseEmptyVideo(ClipInfoState& s)
{
    if (!s.mHasVideo || s.mResult != InfoOutcome::kSuccess ||
        ReadField<std::int64_t>(s.mRecord, Record::kFileDataSize) >= 1)
        return InfoOutcome::kSuccess;
    if (!s.mPrimary->IsGrowing())
        return InfoOutcome::kNoFrames;
    WriteField<std::int64_t>(s.mRecord, Record::kFileDataSize, 1);
    s.mVideo.mDuration = 1;
    s.mPrimary->SetVideoInfo(s.mVideo);
    return InfoOutcome::kSuccess;
}

InfoOutcome ReportGrowthAndFacts(ClipInfoState& s)
{
    if (s.mResult != InfoOutcome::kSuccess)
        return InfoOutcome::kSuccess;
    if (s.mHasVideo && s.mPrimary->IsGrowing())
        WriteField<std::uint8_t>(s.mRecord, Record::kStillGrowing, 1);
    TraceReportedFacts(s.mHasVideo ? s.mPrimary->GetTimecodeRecord() : s.mTimecode,
                       s.mRequest.mImporter.mDetailsText);
    return InfoOutcome::kSuccess;
}

using ClipInfoStep = InfoOutcome (*)(ClipInfoState&);
constexpr ClipInfoStep kClipInfoSteps[] = {
    &FindPreface,
    &ClassifyClip,
    &DescribeVideo,
    &DescribeAudio,
    &ReportAudioTotals,
    &SetUpAudioHandler,
    &ReportPresence,
    &SettleSpannedDuration,
    &MeasureOpenEndedDuration,
    &RefuseEmptyVideo,
    &ReportGrowthAndFacts,
};

}  // namespace

std::int32_t DescribeClip(ClipInfoRequest& request, const void* accessRecord, void* record)
{
    ClipInfoState state{request, record};
    if (const auto* path = accessRecord ? ReadField<const char16_t*>(accessRecord, hostsdk::FileAccessRecord::kPath)
                                        : nullptr)
        state.mAccessPath = path;
    const InfoOutcome outcome = RunSteps(kClipInfoSteps, state, InfoOutcome::kSuccess);
    return InfoAnswer(outcome == InfoOutcome::kSuccess ? state.mResult : outcome);
}

}  // namespace Vexilo
