#include "host/DescribeClip.h"

#include <filesystem>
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

std::int64_t TotalAudioSamples(const ParentMediaContainer& container)
{
    std::int64_t total = 0;
    for (const MediaSegmentPtr& segment : container.GetSegments())
        if (const MediaFileDescriptorPtr file = segment->GetFile(0))
            total += file->GetAudioInfo().mSampleCount;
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

void ConfigureAudioHandler(AudioHandler& handler, const void* record, std::uint32_t bytesPerSample)
{
    const std::uint32_t channels = ReadField<std::uint32_t>(record, Record::kAudioChannels);
    handler.SetPositionMode(0);
    handler.SetChannels(channels, channels);
    handler.SetDuration(ReadField<std::int64_t>(record, Record::kAudioSampleCount));
    handler.SetBytesPerSample(bytesPerSample);
    handler.SetBlockBytes(channels * bytesPerSample * kBlockFrames);
    handler.SetReader(nullptr);
    const std::uint32_t sampleType = ReadField<std::uint32_t>(record, Record::kAudioSampleType);
    bool bigEndian = false;
    for (std::uint32_t type : kBigEndianSampleTypes)
        bigEndian = bigEndian || type == sampleType;
    handler.SetSampleFormat(bigEndian ? AudioHandler::kBigEndianIntegers : AudioHandler::kLittleEndianIntegers);

    // The host's cache keys normalised blocks by this identity. Until the host's
    // media cache can name the file, every clip gets an identity of its own, so
    // no clip is ever served another's audio.
    AudioHandler::CacheIdentity identity{};
    const std::string text = brellcore::utility::Guid::CreateUnique().AsUTF8String();
    text.copy(identity.data(), identity.size() - 1);
    handler.EnableHostCache(AcquireVrastSuite(),
                            GetSuite(hostsdk::kVrastCreatorSuite, hostsdk::kVrastCreatorSuiteVersion),
                            GetSuite(hostsdk::kVrastCacheSuite, hostsdk::kVrastCacheSuiteVersion), identity,
                            ReadField<std::int32_t>(record, Record::kPersistentTag));
}

}  // namespace

std::int32_t DescribeClip(ClipInfoRequest& request, const void* accessRecord, void* record)
{
    const auto* pathText = accessRecord ? ReadField<const char16_t*>(accessRecord, hostsdk::FileAccessRecord::kPath)
                                        : nullptr;
    const std::u16string accessPath = pathText ? std::u16string(pathText) : std::u16string();
    ParentMediaContainer& container = *request.mContainer;
    const MediaFileDescriptorPtr primary = container.GetPrimaryDescriptor();
    if (!primary)
        return hostsdk::kResultBadFile;
    const PartitionMetadataPtr metadata = primary->GetPartitionMetadata();
    const Structural::Preface* preface = metadata ? Structural::findPreface(metadata.get()) : nullptr;
    if (!preface)
        return hostsdk::kResultBadFile;

    std::uint32_t operationalPatternKind = 0;
    if (const auto* pattern = preface->operationalPattern())
        operationalPatternKind = GetOperationalPatternKind(*pattern);
    const EssencePresence presence = FindEssence(preface);

    std::int32_t result = hostsdk::kResultSuccess;
    VideoInfo video;
    video.mOperationalPatternKind = operationalPatternKind;
    TimecodeRecord timecode;
    ClipTiming timing;
    bool clipNameWritten = false;
    const MediaSegmentList segments = container.GetSegments();

    if (presence.mVideo) {
        VEXILO_TRACE(kTraceVexilo, 6) << "Open video files: " << segments.size() << TraceEnd;
        for (const MediaSegmentPtr& segment : segments) {
            // Nothing found in one file of the clip is taken for the next one's.
            video = VideoInfo();
            video.mOperationalPatternKind = operationalPatternKind;
            timecode = TimecodeRecord();
            const MediaFileDescriptorPtr file = segment->GetPrimary();
            const std::int32_t code =
                OpenAndIndex(container, request.mSupport, request.mImporter, file, record, video, timecode);
            if (code != kOpenedForInfo)
                return code;
            file->SetVideoInfo(video);
            file->SetTimecodeRecord(timecode);
            timing = {ReadField<std::uint32_t>(record, Record::kEditRateNumerator),
                      ReadField<std::uint32_t>(record, Record::kEditRateDenominator), video.mDuration};
            if (!video.mClipName.empty()) {
                WriteRecordText(record, Record::kClipName, Record::kClipNameCapacity, video.mClipName);
                clipNameWritten = true;
            }
        }
        if (request.mSupport)
            ReportHDRUse(*request.mSupport, accessPath);
    }

    if (presence.mAudio) {
        for (const MediaSegmentPtr& segment : segments) {
            MediaFileDescriptorPtr file = segment->GetFile(0);
            bool isNew = false;
            const MediaFileDescriptorPtr segmentPrimary = segment->GetPrimary();
            if (presence.mVideo && file && file == segmentPrimary) {
                // The audio is read through a descriptor of its own that shares what
                // was learnt of this segment's file.
                file = std::make_shared<MediaFileDescriptor>(segmentPrimary->GetPath(),
                                                             static_cast<std::uint64_t>(segment->GetStartPosition()));
                file->SetPartitionScanner(segmentPrimary->GetPartitionScanner());
                file->SetIndexTable(segmentPrimary->GetIndexTable());
                isNew = true;
            }
            AudioInfo audio;
            const std::int32_t code = GetAudioInfo(file, container.GetEssenceDescriptor(), audio,
                                                   presence.mVideo ? nullptr : &timecode, timing);
            if (!presence.mVideo && file)
                file->SetTimecodeRecord(timecode);
            if (code == kAudioDescribed && audio.mSampleCount != 0 && file) {
                file->SetAudioInfo(audio);
                if (isNew)
                    segment->AddFile(file);
            }
            if (!presence.mVideo)
                result = code;
        }
    }

    std::uint32_t bytesPerSample = 0;
    if (!segments.empty()) {
        const MediaSegmentPtr& first = segments.front();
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
                bytesPerSample = (audio.mBitsPerSample + 7) / 8;
                if (!audio.mClipName.empty() && !clipNameWritten)
                    WriteRecordText(record, Record::kClipName, Record::kClipNameCapacity, audio.mClipName);
            } else {
                WriteField<std::uint32_t>(record, Record::kAudioChannels,
                                          ReadField<std::uint32_t>(record, Record::kAudioChannels) +
                                              audio.mChannelCount);
            }
        }
    }
    const bool hasVideo = ReadField<std::uint8_t>(record, Record::kHasVideo) == 1;
    const bool hasAudio = ReadField<std::uint8_t>(record, Record::kHasAudio) == 1;
    if (hasAudio && request.mAudioHandler)
        ConfigureAudioHandler(*request.mAudioHandler, record, bytesPerSample);

    if (!hasVideo && !hasAudio && result != kNoEssenceDescriptor)
        result = kNoVideoNoAudio;
    if (hasVideo && !hasAudio && primary->GetVideoInfo().mDuration == 1)
        WriteField<std::uint8_t>(record, Record::kSingleFrame, 1);

    const auto* fileManager =
        HostSuite<hostsdk::FileManagerSuite>(hostsdk::kFileManagerSuite, hostsdk::kFileManagerSuiteVersion);
    if (fileManager && fileManager->setOpenFileCount)
        fileManager->setOpenFileCount(request.mFileReference, container.CountOpenFiles());

    if (segments.size() > 1) {
        const std::int64_t duration = container.GetDuration();
        WriteField<std::int64_t>(record, Record::kFileDataSize, duration);
        timing.mDuration = duration;
        video.mDuration = duration;
        const std::int64_t samples = TotalAudioSamples(container);
        if (samples > 0) {
            if (request.mAudioHandler)
                request.mAudioHandler->SetDuration(samples);
            WriteField<std::int64_t>(record, Record::kAudioSampleCount, samples);
        }
    }

    // A clip without a footer, or whose length is not known, is measured now.
    const EssenceDescriptor* essence = request.mImporter.mEssenceDescriptor.get();
    if (hasVideo && (ReadField<std::int64_t>(record, Record::kFileDataSize) < 0 || !primary->HasFooter())) {
        std::int64_t duration = ReadField<std::int64_t>(record, Record::kFileDataSize);
        if (video.mLongGOP && essence && !essence->IsProxy()) {
            if (const std::shared_ptr<IndexTable> table = primary->GetIndexTable())
                duration = static_cast<std::int32_t>(table->GetDuration()) -
                           static_cast<std::int32_t>(essence->mStartOffset);
            // No index yet (a file being written, or cut before its footer): the
            // complete frames that are there.
            if (duration < 1) {
                const std::int64_t counted = CountCompleteFrames(*primary) - essence->mStartOffset;
                if (counted > 0)
                    duration = counted;
            }
            if (duration < 1 && primary->IsGrowing())
                duration = 1;
        } else if (duration >= 0) {
            duration = MeasureFileData(container, *primary, essence, video);
        } else if (primary->HasFooter()) {
            std::int64_t measured = 0;
            if (primary->GetDuration(measured) == kFrameFound)
                duration = measured;
        } else {
            duration = MeasureFileData(container, *primary, essence, video);
        }
        WriteField<std::int64_t>(record, Record::kFileDataSize, duration);
        video.mDuration = duration;
        timing.mDuration = duration;
        primary->SetVideoInfo(video);
        if (hasAudio && duration > 0 && !segments.empty()) {
            const MediaSegmentPtr& first = segments.front();
            for (std::int32_t i = 0;; ++i) {
                const MediaFileDescriptorPtr file = first->GetFile(i);
                if (!file)
                    break;
                AudioInfo audio = file->GetAudioInfo();
                const std::int64_t samples = AudioSamplesForDuration(timing, audio.mSampleRate);
                if (samples > 0) {
                    audio.mSampleCount = samples;
                    file->SetAudioInfo(audio);
                    if (request.mAudioHandler)
                        request.mAudioHandler->SetDuration(samples);
                    WriteField<std::int64_t>(record, Record::kAudioSampleCount, samples);
                }
            }
        }
    }

    // A clip with video but no frame to show is no clip; a file being written
    // that holds no complete frame yet counts as one frame long.
    if (hasVideo && result == hostsdk::kResultSuccess && ReadField<std::int64_t>(record, Record::kFileDataSize) < 1) {
        if (!primary->IsGrowing())
            return hostsdk::kResultBadFile;
        WriteField<std::int64_t>(record, Record::kFileDataSize, 1);
        video.mDuration = 1;
        primary->SetVideoInfo(video);
    }
    if (result == hostsdk::kResultSuccess && hasVideo && primary->IsGrowing())
        WriteField<std::uint8_t>(record, Record::kStillGrowing, 1);
    if (result == hostsdk::kResultSuccess)
        TraceReportedFacts(hasVideo ? primary->GetTimecodeRecord() : timecode, request.mImporter.mDetailsText);
    return result;
}

}  // namespace Vexilo
