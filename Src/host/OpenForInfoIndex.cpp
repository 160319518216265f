/*
 * Opens one file of a clip for the file-information request by running a fixed table of steps over
 * a shared OpenState. Early steps choose the essence descriptor and take picture size and edit
 * rate from it; later ones find the preface, load the index and settle the duration; the last one
 * writes out the description. Each step relies on what earlier ones left in the state, and the
 * first failure ends the run. Results go to the host's record, the importer's fields, the
 * VideoInfo and the timecode record as the steps proceed.
 */
#include <utility>
#include <vector>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "brellcore/debug/DebugDatabase.h"
#include "cards/ParentMediaContainer.h"
#include "essence/EssenceDescriptor.h"
#include "essence/EssenceDescriptorInfoText.h"
#include "essence/EssenceDescriptorPrototypes.h"
#include "essence/EssenceDescriptorSelection.h"
#include "essence/FourCharCode.h"
#include "host/services/ExceptionTrace.h"
#include "host/OpenForInfo.h"
#include "host/services/SettingKeys.h"
#include "host/services/Settings.h"
#include "host/services/SuiteCache.h"
#include "host/ClipInfoSteps.h"
#include "host/HandlerSteps.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/LegacySuite.h"
#include "hostsdk/PixelFormats.h"
#include "hostsdk/Records.h"
#include "hostsdk/SuiteNames.h"
#include "index/IndexTable.h"

namespace Vexilo {
namespace {

namespace Record = hostsdk::FileInfoRecord;

// Used when the setting has no value of its own. The comparison is strict: at 25 frames per
// second, 180000 frames are exactly 2 hours and are indexed normally, 180001 speculatively.
constexpr float kDefaultSpeculativeThresholdHours = 2.0f;
// Frames an index-table origin skips when the first displayed frames are
// predicted from a GOP before the file's start.
constexpr std::int64_t kLeadingPredictedFrames = 2;
// Offsets in the file-information record that DescribePicture sets to 1 and 0 for two pixel
// formats; for other formats both bytes stay as they were.
constexpr std::size_t kNativeFormatFlag = 22;
constexpr std::size_t kNativeFormatClear = 26;

const hostsdk::LegacySuite* LegacySuite()
{
    return static_cast<const hostsdk::LegacySuite*>(GetSuite(hostsdk::kLegacySuite, hostsdk::kLegacySuiteVersion));
}

// Ticks per frame from the host; a failed or nonsensical answer keeps the old
// value, so that no caller divides by zero.
void UpdateTicksPerFrame(std::uint32_t numerator, std::uint32_t denominator, std::int64_t& ticksPerFrame)
{
    const hostsdk::LegacySuite* suite = LegacySuite();
    if (!suite || !suite->ticksPerFrame)
        return;
    // Starting from 0 means that a call which reports success without writing a value is refused
    // as well.
    std::int64_t ticks = 0;
    if (suite->ticksPerFrame(numerator, denominator, &ticks) == 0 && ticks > 0)
        ticksPerFrame = ticks;
}

// The duration of a long-GOP file from its index: what the descriptor found,
// shortened to what the index holds.
std::int64_t IndexLongGOPFile(MediaFileDescriptor& file, EssenceDescriptor& essence, std::uint32_t bodySID,
                              std::int64_t duration, const MXF::SDK::Types::Rational& rate)
{
    const float threshold = GetDebugFloat(brellcore::debug::DebugDatabase::Instance(),
                                          kSettingSpeculativeIndexingThreshold, kDefaultSpeculativeThresholdHours);
    const bool speculative =
        IsSpeculativeIndexing(static_cast<std::uint32_t>(rate.numerator), static_cast<std::uint32_t>(rate.denominator),
                              duration, threshold, file.IsGrowing());
    file.LoadIndexTable(bodySID, speculative);
    const std::shared_ptr<IndexTable> table = file.GetIndexTable();
    if (!table)
        return duration;
    // An offset the descriptor already has is kept. Otherwise the two frames come off the duration
    // too, except that 0 stands for an unknown length and stays 0.
    if (essence.mStartOffset == 0 && table->HasLeadingPredictedFrames()) {
        essence.mStartOffset = kLeadingPredictedFrames;
        if (duration != 0)
            duration -= kLeadingPredictedFrames;
    }
    // Signed, so that an index shorter than the offset gives a negative length, which is ignored.
    // With an offset of 2, an index of 90 frames gives 88: a duration of 98 becomes 88, an unknown
    // one also becomes 88, and a duration of 50 stays.
    const std::int64_t indexDuration = static_cast<std::int64_t>(table->GetDuration()) - essence.mStartOffset;
    if (indexDuration > 0 && (duration <= 0 || indexDuration < duration))
        duration = indexDuration;
    return duration;
}

// What the open and index of one file works on and settles, step by step.
struct OpenState {
    // OpenAndIndex fills the members from here to mTimecode by position, so their order has to
    // match its initializer list. The references must outlive the run.
    ParentMediaContainer& mContainer;
    IEssenceDescriptorSupport* mSupport;
    InfoImporterFields& mImporter;
    MediaFileDescriptorPtr mFile;
    void* mRecord;
    VideoInfo& mVideo;
    TimecodeRecord& mTimecode;
    PartitionMetadataPtr mMetadata{};
    EssenceDescriptor::Pointer mEssence{};
    std::uint32_t mBodySID = 0;
    // Found through mMetadata, which the state holds for the whole run.
    const Structural::Preface* mPreface = nullptr;
    std::int64_t mDuration = 0;
};

// The null check here serves all later steps, which use mFile unchecked. Only the primary file
// writes its path, so opening the clip's other files does not replace it in the record.
InfoOutcome WriteFilePath(OpenState& s)
{
    if (!s.mFile)
        return InfoOutcome::kNoFileToOpen;
    if (s.mFile == s.mContainer.GetPrimaryDescriptor())
        WriteRecordText(s.mRecord, Record::kFilePath, Record::kFilePathCapacity, s.mFile->GetPath());
    return InfoOutcome::kSuccess;
}

// Matches the file's metadata against a fresh set of prototypes. The selection works on the image
// part of the host's record, which DescribePicture then reads back, and on mBodySID, which
// LoadIndex needs. The container and the importer share the chosen descriptor.
InfoOutcome SelectDescriptor(OpenState& s)
{
    auto* bytes = static_cast<std::uint8_t*>(s.mRecord);
    std::vector<EssenceDescriptor::Pointer> prototypes;
    BuildEssenceDescriptorPrototypes(prototypes);
    s.mMetadata = s.mFile->GetPartitionMetadata();
    SelectEssenceDescriptor(prototypes, s.mEssence, s.mMetadata, ImageInfoRecord(bytes + Record::kImageInfo),
                            s.mBodySID, s.mSupport);
    if (!s.mEssence)
        return InfoOutcome::kNoEssenceDescriptor;
    s.mContainer.SetEssenceDescriptor(s.mEssence);
    hostsdk::WriteField<std::uint8_t>(s.mRecord, Record::kHasVideo, 1);
    s.mImporter.mEssenceDescriptor = s.mEssence;
    return InfoOutcome::kSuccess;
}

InfoOutcome DescribePicture(OpenState& s)
{
    const EssenceDescriptor& essence = *s.mEssence;
    VideoInfo& video = s.mVideo;
    const ImageInfoRecord image(static_cast<std::uint8_t*>(s.mRecord) + Record::kImageInfo);
    video.mWidth = static_cast<std::uint32_t>(image.Width());
    video.mHeight = static_cast<std::uint32_t>(image.Height());
    video.mStoredWidth = video.mWidth;
    video.mStoredHeight = video.mHeight;
    video.mCodecTag = essence.mCodecTag;
    video.mAvcBitstreamKind = essence.mAvcBitstreamKind;
    video.mAvcClass = essence.mAvcClass;
    video.mRawFrameIndex = essence.mRawFrameIndex;
    video.mPixelAspectNumerator = static_cast<std::uint32_t>(image.PixelAspectNumerator());
    video.mPixelAspectDenominator = static_cast<std::uint32_t>(image.PixelAspectDenominator());
    if (essence.mPixelFormat == hostsdk::PixelFormat("bgra") || essence.mPixelFormat == hostsdk::PixelFormat("BGra")) {
        hostsdk::WriteField<std::uint8_t>(s.mRecord, kNativeFormatFlag, 1);
        hostsdk::WriteField<std::uint8_t>(s.mRecord, kNativeFormatClear, 0);
    }
    return InfoOutcome::kSuccess;
}

// Nothing is stored before the check, so a damaged rate reaches neither the importer nor the
// record, and the casts to unsigned cannot turn a negative value into a huge one.
InfoOutcome TakeEditRate(OpenState& s)
{
    // Every frame time is divided by the rate: a rate without a positive
    // numerator and denominator is a damaged file.
    const MXF::SDK::Types::Rational rate = s.mEssence->mEditRate;
    if (rate.numerator <= 0 || rate.denominator <= 0)
        return InfoOutcome::kDamagedEditRate;
    s.mImporter.mEditRate = rate;
    s.mVideo.mEditRateNumerator = static_cast<std::uint32_t>(rate.numerator);
    s.mVideo.mEditRateDenominator = static_cast<std::uint32_t>(rate.denominator);
    hostsdk::WriteField<std::uint32_t>(s.mRecord, Record::kEditRateNumerator, s.mVideo.mEditRateNumerator);
    hostsdk::WriteField<std::uint32_t>(s.mRecord, Record::kEditRateDenominator, s.mVideo.mEditRateDenominator);
    UpdateTicksPerFrame(s.mVideo.mEditRateNumerator, s.mVideo.mEditRateDenominator, s.mImporter.mTicksPerFrame);
    return InfoOutcome::kSuccess;
}

// Starts from the descriptor's own duration, which LoadIndex may shorten, and sets the long-GOP
// flag that the next two steps branch on.
InfoOutcome FindPreface(OpenState& s)
{
    s.mDuration = s.mEssence->mDuration;
    s.mPreface = s.mMetadata ? Structural::findPreface(s.mMetadata.get()) : nullptr;
    if (!s.mPreface)
        return InfoOutcome::kNoPreface;
    s.mVideo.mLongGOP = s.mEssence->IsLongGOP();
    return InfoOutcome::kSuccess;
}

InfoOutcome ScanPartitions(OpenState& s)
{
    if (hostsdk::ReadField<std::uint8_t>(s.mRecord, Record::kStopGrowingMonitor) != 0)
        s.mFile->StopGrowingFileMonitor();
    // The scan serves the index, so it has to run before LoadIndex. Its failure does not end the
    // run.
    if (s.mVideo.mCodecTag == CodecTag("mpg2") && s.mVideo.mLongGOP) {
        try {
            s.mFile->ScanPartitionsForRIP();
        } catch (const MXF::SDK::Exceptions::BaseException& error) {
            // The index falls back on the file's own partitions.
            static TraceSite site(kTraceVexilo, 5);
            TraceCaughtException(site, "ScanPartitionsForRIP", error);
        }
    }
    return InfoOutcome::kSuccess;
}

// Long-GOP essence that is not a proxy gets an index that can change the duration. Essence flagged
// kIndexedIntra is indexed only to measure its elements and keeps its duration. Anything else
// loads no index here.
InfoOutcome LoadIndex(OpenState& s)
{
    MediaFileDescriptor& file = *s.mFile;
    EssenceDescriptor& essence = *s.mEssence;
    if (s.mVideo.mLongGOP && !essence.IsProxy()) {
        s.mDuration = IndexLongGOPFile(file, essence, s.mBodySID, s.mDuration, essence.mEditRate);
    } else if (essence.GetFlags() & kIndexedIntra) {
        file.LoadIndexTable(s.mBodySID, true);
        if (const std::shared_ptr<IndexTable> table = file.GetIndexTable())
            table->GetTotalElementBytes(s.mVideo.mVariableSizeElements, s.mVideo.mLargestElement);
        // The table stays in the table of the path; only this file lets go of it.
        file.SetIndexTable(nullptr);
    }
    // Having no table is not a failure; only a table whose scan was stopped ends the run.
    if (const std::shared_ptr<IndexTable> table = file.GetIndexTable(); table && table->IsScanStopped())
        return InfoOutcome::kIndexScanStopped;
    return InfoOutcome::kSuccess;
}

InfoOutcome DescribeFile(OpenState& s)
{
    const EssenceDescriptor& essence = *s.mEssence;
    VideoInfo& video = s.mVideo;
    video.mDuration = s.mDuration;
    // This field receives the settled duration in frames, the same value as video.mDuration,
    // despite its name.
    hostsdk::WriteField<std::int64_t>(s.mRecord, Record::kFileDataSize, s.mDuration);
    BuildEssenceDescriptorInfoText(essence, s.mImporter.mDetailsText);
    if (const auto id = essence.mDecoderParameters.GetInt("DNxHDCompressionID"))
        video.mDNxHDCompressionID = static_cast<std::uint32_t>(*id);
    if (const auto bitRate = essence.mDecoderParameters.GetInt("DNxHDVideoBitrate"))
        video.mDNxHDVideoBitrate = static_cast<std::uint32_t>(*bitRate);
    ReadMaterialPackageNames(s.mPreface, video.mClipName, video.mPackageIdentifier);
    // Comes after the material package's name has been read, so that a name from the descriptor
    // wins over it.
    if (!essence.mClipName.empty())
        video.mClipName = essence.mClipName;
    FillTimecodeRecord(s.mTimecode, s.mMetadata, video.mEditRateNumerator, video.mEditRateDenominator);
    return InfoOutcome::kSuccess;
}

using OpenStep = InfoOutcome (*)(OpenState&);
// The order matters: SelectDescriptor sets mEssence, which the later steps use unchecked;
// TakeEditRate rejects a zero rate before LoadIndex works out hours from it; DescribeFile needs
// the preface, the rate and the final duration.
constexpr OpenStep kOpenSteps[] = {
    &WriteFilePath,
    &SelectDescriptor,
    &DescribePicture,
    &TakeEditRate,
    &FindPreface,
    &ScanPartitions,
    &LoadIndex,
    &DescribeFile,
};

}  // namespace

// A failed run is not rolled back: what earlier steps wrote to the record, the importer and the
// container remains. After kDamagedEditRate, for example, the record already says that the file
// has video.
InfoOutcome OpenAndIndex(ParentMediaContainer& container, IEssenceDescriptorSupport* support,
                         InfoImporterFields& importer, MediaFileDescriptorPtr file, void* record, VideoInfo& video,
                         TimecodeRecord& timecode)
{
    OpenState state{container, support, importer, std::move(file), record, video, timecode};
    return RunSteps(kOpenSteps, state, InfoOutcome::kSuccess);
}

}  // namespace Vexilo
