#include <vector>

#include "hostsdk/PixelFormats.h"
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
#include "hostsdk/FileRecords.h"
#include "hostsdk/LegacySuite.h"
#include "hostsdk/PixelFormats.h"
#include "hostsdk/Records.h"
#include "hostsdk/SuiteNames.h"
#include "index/IndexTable.h"

namespace Vexilo {
namespace {

namespace Record = hostsdk::FileInfoRecord;

constexpr float kDefaultSpeculativeThresholdHours = 2.0f;
// Frames an index-table origin skips when the first displayed frames are
// predicted from a GOP before the file's start.
constexpr std::int64_t kLeadingPredictedFrames = 2;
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
    if (essence.mStartOffset == 0 && table->HasLeadingPredictedFrames()) {
        essence.mStartOffset = kLeadingPredictedFrames;
        if (duration != 0)
            duration -= kLeadingPredictedFrames;
    }
    const std::int64_t indexDuration = static_cast<std::int64_t>(table->GetDuration()) - essence.mStartOffset;
    if (indexDuration > 0 && (duration <= 0 || indexDuration < duration))
        duration = indexDuration;
    return duration;
}

}  // namespace

std::int32_t OpenAndIndex(ParentMediaContainer& container, IEssenceDescriptorSupport* support,
                          InfoImporterFields& importer, MediaFileDescriptorPtr file, void* record, VideoInfo& video,
                          TimecodeRecord& timecode)
{
    if (!file)
        return kFileUnusableForInfo;
    auto* bytes = static_cast<std::uint8_t*>(record);
    if (file == container.GetPrimaryDescriptor())
        WriteRecordText(record, Record::kFilePath, Record::kFilePathCapacity, file->GetPath());

    std::vector<EssenceDescriptor::Pointer> prototypes;
    BuildEssenceDescriptorPrototypes(prototypes);
    const PartitionMetadataPtr metadata = file->GetPartitionMetadata();
    EssenceDescriptor::Pointer essence;
    std::uint32_t bodySID = 0;
    SelectEssenceDescriptor(prototypes, essence, metadata, ImageInfoRecord(bytes + Record::kImageInfo), bodySID,
                            support);
    if (!essence)
        return kNoEssenceDescriptor;

    container.SetEssenceDescriptor(essence);
    hostsdk::WriteField<std::uint8_t>(record, Record::kHasVideo, 1);
    importer.mEssenceDescriptor = essence;

    const ImageInfoRecord image(bytes + Record::kImageInfo);
    video.mWidth = static_cast<std::uint32_t>(image.Width());
    video.mHeight = static_cast<std::uint32_t>(image.Height());
    video.mStoredWidth = video.mWidth;
    video.mStoredHeight = video.mHeight;
    video.mCodecTag = essence->mCodecTag;
    video.mAvcBitstreamKind = essence->mAvcBitstreamKind;
    video.mAvcClass = essence->mAvcClass;
    video.mRawFrameIndex = essence->mRawFrameIndex;
    video.mPixelAspectNumerator = static_cast<std::uint32_t>(image.PixelAspectNumerator());
    video.mPixelAspectDenominator = static_cast<std::uint32_t>(image.PixelAspectDenominator());
    if (essence->mPixelFormat == hostsdk::PixelFormat("bgra") || essence->mPixelFormat == hostsdk::PixelFormat("BGra")) {
        hostsdk::WriteField<std::uint8_t>(record, kNativeFormatFlag, 1);
        hostsdk::WriteField<std::uint8_t>(record, kNativeFormatClear, 0);
    }

    // Every frame time is divided by the rate: a rate without a positive
    // numerator and denominator is a damaged file.
    const MXF::SDK::Types::Rational rate = essence->mEditRate;
    if (rate.numerator <= 0 || rate.denominator <= 0)
        return kFileUnusableForInfo;
    importer.mEditRate = rate;
    video.mEditRateNumerator = static_cast<std::uint32_t>(rate.numerator);
    video.mEditRateDenominator = static_cast<std::uint32_t>(rate.denominator);
    hostsdk::WriteField<std::uint32_t>(record, Record::kEditRateNumerator, video.mEditRateNumerator);
    hostsdk::WriteField<std::uint32_t>(record, Record::kEditRateDenominator, video.mEditRateDenominator);
    UpdateTicksPerFrame(video.mEditRateNumerator, video.mEditRateDenominator, importer.mTicksPerFrame);

    std::int64_t duration = essence->mDuration;
    const Structural::Preface* preface = metadata ? Structural::findPreface(metadata.get()) : nullptr;
    if (!preface)
        return kFileUnusableForInfo;
    video.mLongGOP = essence->IsLongGOP();
    if (hostsdk::ReadField<std::uint8_t>(record, Record::kStopGrowingMonitor) != 0)
        file->StopGrowingFileMonitor();
    if (video.mCodecTag == CodecTag("mpg2") && video.mLongGOP) {
        try {
            file->ScanPartitionsForRIP();
        } catch (const MXF::SDK::Exceptions::BaseException& error) {
            // The index falls back on the file's own partitions.
            static TraceSite site(kTraceVexilo, 5);
            TraceCaughtException(site, "ScanPartitionsForRIP", error);
        }
    }

    if (video.mLongGOP && !essence->IsProxy()) {
        duration = IndexLongGOPFile(*file, *essence, bodySID, duration, rate);
    } else if (essence->GetFlags() & kIndexedIntra) {
        file->LoadIndexTable(bodySID, true);
        if (const std::shared_ptr<IndexTable> table = file->GetIndexTable())
            table->GetTotalElementBytes(video.mVariableSizeElements, video.mLargestElement);
        // The table stays in the table of the path; only this file lets go of it.
        file->SetIndexTable(nullptr);
    }
    if (const std::shared_ptr<IndexTable> table = file->GetIndexTable(); table && table->IsScanStopped())
        return kFileUnusableForInfo;

    video.mDuration = duration;
    hostsdk::WriteField<std::int64_t>(record, Record::kFileDataSize, duration);
    BuildEssenceDescriptorInfoText(*essence, importer.mDetailsText);
    if (const auto id = essence->mDecoderParameters.GetInt("DNxHDCompressionID"))
        video.mDNxHDCompressionID = static_cast<std::uint32_t>(*id);
    if (const auto bitRate = essence->mDecoderParameters.GetInt("DNxHDVideoBitrate"))
        video.mDNxHDVideoBitrate = static_cast<std::uint32_t>(*bitRate);
    ReadMaterialPackageNames(preface, video.mClipName, video.mPackageIdentifier);
    if (!essence->mClipName.empty())
        video.mClipName = essence->mClipName;
    FillTimecodeRecord(timecode, metadata, video.mEditRateNumerator, video.mEditRateDenominator);
    return kOpenedForInfo;
}

}  // namespace Vexilo
