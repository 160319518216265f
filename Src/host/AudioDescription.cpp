#include "host/AudioDescription.h"

#include <algorithm>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "essence/EssenceDescriptor.h"
#include "file/mxf/MXFHelpers.h"
#include "file/mxf/MXFUtility.h"
#include "file/MediaFileDescriptorFrames.h"
#include "host/services/ExceptionTrace.h"
#include "host/OpenForInfo.h"

namespace Vexilo {
namespace {

using MXF::SDK::Types::Rational;
using MXF::SDK::Types::UniversalLabel;

const UniversalLabel kCodedSoundContainer("06.0e.2b.34.04.01.01.07.0d.01.13.01.01.04.01.00");
const UniversalLabel kCodedSoundCompression("06.0e.2b.34.04.01.01.07.04.02.02.01.7e.00.00.00");
const UniversalLabel kALawContainer("06.0e.2b.34.04.01.01.03.0d.01.03.01.02.0a.03.00");
const UniversalLabel kDVDIFContainer("06.0e.2b.34.04.01.01.01.0d.01.03.01.02.02.00.00");

// Edit units read to tell clip-wrapped sound from sound wrapped per sample, and
// edit units whose sound the cadence measures.
constexpr std::size_t kCadenceEditUnits = 6;
constexpr std::uint32_t kAES3HeaderBytes = 4;
constexpr std::uint32_t kAES3BytesPerSample = 32;

bool SameRateAndLayout(const AudioInfo& a, const AudioInfo& b)
{
    return a.mSampleRate == b.mSampleRate && a.mSampleCount == b.mSampleCount &&
           a.mBitsPerSample == b.mBitsPerSample && a.mSampleType == b.mSampleType &&
           a.mEditRateNumerator == b.mEditRateNumerator && a.mEditRateDenominator == b.mEditRateDenominator &&
           a.mSamplesPerEditUnit == b.mSamplesPerEditUnit;
}

std::int64_t Scaled(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t divisor)
{
    const __int128 product = static_cast<__int128>(a) * b * c;
    const __int128 quotient = product / divisor;
    if (quotient > INT64_MAX || quotient < INT64_MIN)
        return 0;
    return static_cast<std::int64_t>(quotient);
}

// Where the raw samples of a track whose edit unit is one sample lie: one KLV
// that holds the whole clip is read straight from the file; a track whose
// elements are separate KLVs (one per sample, say) goes through an element
// reader. Answers the samples the one clip KLV holds, or -1 when the samples
// are not read straight from the file.
std::int64_t LocateClipWrappedSound(MediaFileDescriptor& file, const AudioInfo& track, const SoundCoding& coding,
                                    std::uint32_t trackChannels, AudioTrackRow& row)
{
    const Rational rate{track.mEditRateNumerator, 1};
    std::unique_ptr<MXF::SDK::MXFIO::ElementReader> reader = MakeSoundElementReader(file, row, rate);
    if (!reader)
        return -1;
    MXF::SDK::MXFIO::ElementRecord first;
    if (!reader->nextEditUnit(0, first) || !first.packet)
        return -1;
    const std::uint64_t offset = first.packet->valueAbsoluteOffset();
    const std::uint64_t length = first.packet->length();
    const std::uint64_t available = first.packet->value().availableLength();
    MXF::SDK::MXFIO::ElementRecord second;
    const bool separateSecond = track.mSampleCount > 1 && reader->nextEditUnit(0, second) && second.packet &&
                                second.packet->valueAbsoluteOffset() >= offset + length;
    // Stored bytes, not delivered ones: A-law keeps one byte a sample.
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(coding.mStoredBytes) * trackChannels;
    if (frameBytes == 0)
        return -1;
    const std::int64_t samples = static_cast<std::int64_t>(std::min<std::uint64_t>(length / frameBytes, INT64_MAX));
    // A first element of one sample or less is no clip: its neighbours are KLVs of
    // their own, and reading on from it would take their keys for samples.
    if (separateSecond && (samples < track.mSampleCount || length <= frameBytes))
        return -1;
    row.mRawDataOffset = static_cast<std::int64_t>(offset);
    // A clip cut short (a file still being written) holds only what is there.
    row.mRawSampleCount = static_cast<std::int64_t>(std::min<std::uint64_t>(available, length) / frameBytes);
    return row.mRawSampleCount;
}

}  // namespace

bool IsDVDIFContainer(const UniversalLabel& label)
{
    for (std::size_t i = 0; i < 14; ++i)
        if (i != 7 && label[i] != kDVDIFContainer[i])
            return false;
    return true;
}

std::int32_t DescribeSoundCoding(const UniversalLabel* container, const UniversalLabel* compression,
                                 std::uint32_t quantizationBits, SoundCoding& coding)
{
    coding = SoundCoding();
    if (container && compression) {
        if (container->equalsIgnoringVersion(kCodedSoundContainer)) {
            if (!compression->equalsIgnoringVersion(kCodedSoundCompression))
                return kAudioCodingUnsupported;
            coding.mCoded = true;
        } else if (container->equalsIgnoringVersion(kALawContainer)) {
            coding.mALaw = true;
        }
    }
    switch (quantizationBits) {
    case 16:
        coding.mBitsPerSample = 16;
        coding.mSampleType = coding.mCoded ? 8 : 3;
        coding.mStoredBytes = 2;
        break;
    case 24:
        coding.mBitsPerSample = 24;
        coding.mSampleType = coding.mCoded ? 9 : 4;
        coding.mStoredBytes = 3;
        break;
    case 8:
        if (!coding.mALaw)
            return kAudioCodingUnsupported;
        // A-law is delivered decoded to 16 bits; the file stores one byte a sample.
        coding.mBitsPerSample = 16;
        coding.mSampleType = 3;
        coding.mStoredBytes = 1;
        break;
    default:
        return kAudioCodingUnsupported;
    }
    return kAudioDescribed;
}

bool ComputeSoundLength(std::int64_t sequenceDuration, const ClipTiming& timing, std::int32_t sampleRate,
                        const Rational& editRate, std::int64_t& samplesPerEditUnit, std::int64_t& sampleCount)
{
    if (sequenceDuration == -1 && timing.mEditRateNumerator != 0 && timing.mEditRateDenominator != 0) {
        samplesPerEditUnit = Scaled(timing.mEditRateDenominator, sampleRate, 1, timing.mEditRateNumerator);
        sampleCount = Scaled(timing.mEditRateDenominator, timing.mDuration, sampleRate, timing.mEditRateNumerator);
        return true;
    }
    if (sequenceDuration < 0)
        return false;  // not known yet, and no clip length to take instead
    if (editRate.numerator <= 0 || editRate.denominator <= 0)
        return true;  // no rate: the track has no countable samples
    sampleCount = Scaled(sequenceDuration, editRate.denominator, sampleRate, editRate.numerator);
    samplesPerEditUnit = Scaled(editRate.denominator, sampleRate, 1, editRate.numerator);
    return true;
}

std::uint32_t CadenceSamples(std::uint64_t length, bool d10Audio, std::uint32_t bitsPerSample,
                             std::uint32_t channelCount, std::size_t trackRows)
{
    if (d10Audio)
        return length < kAES3HeaderBytes ? 0
                                         : static_cast<std::uint32_t>((length - kAES3HeaderBytes) / kAES3BytesPerSample);
    if (trackRows == 0)
        return 0;
    const std::uint64_t frameBytes = static_cast<std::uint64_t>((bitsPerSample + 7) / 8) * channelCount / trackRows;
    return frameBytes == 0 ? 0 : static_cast<std::uint32_t>(length / frameBytes);
}

std::int32_t GetAudioInfo(const MediaFileDescriptorPtr& file, const std::shared_ptr<EssenceDescriptor>& essence,
                          AudioInfo& info, TimecodeRecord* timecode, const ClipTiming& timing)
{
    info = AudioInfo();
    if (!file)
        return kAudioFileUnopened;
    try {
        if (!file->IsOpen())
            file->OpenFile();
        if (!file->IsOpen())
            return kAudioFileUnopened;
        const PartitionMetadataPtr metadata = file->GetPartitionMetadata();
        if (!metadata)
            return kAudioMetadataUnusable;
        const Structural::Preface* preface = Structural::findPreface(metadata.get());
        if (!preface)
            return kAudioMetadataUnusable;

        std::uint32_t total = 0;
        for (std::uint32_t i = 0;; ++i) {
            const Structural::EssenceContainerData* container = GetEssenceContainerData(i, preface);
            if (!container)
                break;
            const std::int32_t kind = ClassifyEssenceContainer(container);
            for (std::uint32_t j = 0;; ++j) {
                const Structural::TimelineTrack* track = FindEssenceTrack(j, container, kind);
                if (!track)
                    break;
                const std::uint32_t trackID = track->trackID() ? *track->trackID() : 0;
                const Structural::GenericSoundEssenceDescriptor* sound =
                    FindSoundEssenceDescriptor(container, trackID, false);
                if (!sound || !sound->channelCount() || *sound->channelCount() == 0)
                    continue;
                AudioInfo x;
                x.mChannelCount = *sound->channelCount();
                const Rational* sampling = sound->audioSamplingRate();
                // A rate that cannot be divided by is a damaged descriptor.
                if (!sampling || sampling->denominator == 0)
                    return kAudioMetadataUnusable;
                x.mSampleRate = static_cast<std::int32_t>(
                    static_cast<float>(sampling->numerator) / static_cast<float>(sampling->denominator) + 0.5f);

                const UniversalLabel* containerLabel = sound->essenceContainer();
                if (containerLabel && IsDVDIFContainer(*containerLabel))
                    continue;
                SoundCoding coding;
                const std::uint32_t bits = sound->quantizationBits() ? *sound->quantizationBits() : 0;
                const std::int32_t codingAnswer =
                    DescribeSoundCoding(containerLabel, sound->soundCompression(), bits, coding);
                if (codingAnswer != kAudioDescribed)
                    return codingAnswer;
                x.mBitsPerSample = coding.mBitsPerSample;
                x.mSampleType = coding.mSampleType;

                const Rational* descriptorRate = sound->sampleRate();
                if (!descriptorRate || descriptorRate->denominator == 0)
                    return kAudioMetadataUnusable;
                x.mEditRateNumerator = descriptorRate->numerator;
                x.mEditRateDenominator = descriptorRate->denominator;
                if (timecode) {
                    std::int32_t numerator = descriptorRate->numerator;
                    std::int32_t denominator = descriptorRate->denominator;
                    if (!(denominator > 0 && numerator / denominator <= 500))
                        ProbeEditRate(metadata, numerator, denominator);
                    FillTimecodeRecord(*timecode, metadata, static_cast<std::uint32_t>(numerator),
                                       static_cast<std::uint32_t>(denominator));
                }
                if (const Rational* trackRate = track->editRate()) {
                    if (trackRate->denominator == 0)
                        return kAudioMetadataUnusable;
                    x.mEditRateNumerator = trackRate->numerator;
                    x.mEditRateDenominator = trackRate->denominator;
                }

                const Structural::Sequence* sequence = track->sequence();
                if (!sequence || !sequence->duration())
                    continue;
                if (!ComputeSoundLength(*sequence->duration(), timing, x.mSampleRate,
                                        {x.mEditRateNumerator, x.mEditRateDenominator}, x.mSamplesPerEditUnit,
                                        x.mSampleCount))
                    continue;

                AudioTrackRow row;
                row.mContainerIndex = i;
                row.mTrackIndex = j;
                row.mTrackKind = kind;
                row.mChannelCount = x.mChannelCount;
                if (x.mEditRateNumerator == x.mSampleRate && x.mEditRateDenominator == 1) {
                    // The clip holds the whole track: fewer samples in it than
                    // declared means the rest is not written yet.
                    const std::int64_t present = LocateClipWrappedSound(*file, x, coding, x.mChannelCount, row);
                    if (present >= 0 && present < x.mSampleCount)
                        x.mSampleCount = present;
                }
                if (total == 0)
                    info = x;
                else if (!SameRateAndLayout(x, info))
                    continue;
                info.mTracks.push_back(row);
                total += x.mChannelCount;
            }
        }

        info.mChannelCount = total;
        info.mBitRate = MXFUtils::GetAudioBitRate(metadata);
        ReadMaterialPackageNames(preface, info.mClipName, info.mPackageIdentifier);
        info.mAudioCoding = 0;
        info.mStartOffset = 0;
        if (essence) {
            info.mStartOffset = essence->mStartOffset;
            info.mAudioCoding = essence->HasD10Audio() ? 1 : essence->IsProxy() ? 2 : 0;
            MeasureAudioCadence(file, essence, info);
        }
        return kAudioDescribed;
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "GetAudioInfo", error);
        return kAudioMetadataUnusable;
    }
}

void MeasureAudioCadence(const MediaFileDescriptorPtr& file, const std::shared_ptr<EssenceDescriptor>& essence,
                         AudioInfo& info)
{
    if (!file || !essence || essence->IsProxy() || info.mTracks.empty())
        return;
    if (info.mEditRateNumerator != 30000 && info.mEditRateNumerator != 60000)
        return;
    // The audio reads of the file work from its stored description.
    file->SetAudioInfo(info);
    std::unique_ptr<MXF::SDK::MXFIO::ElementReader> reader =
        MakeSoundElementReader(*file, info.mTracks.front(), {info.mEditRateNumerator, info.mEditRateDenominator});
    std::uint32_t cumulative = 0;
    for (std::size_t unit = 0; unit < kCadenceEditUnits; ++unit) {
        info.mSampleCadence.push_back(cumulative);
        MXF::SDK::MXFIO::ElementRecord record;
        if (reader && reader->nextEditUnit(0, record) && record.packet)
            // The element is the first track's: its own channels make a sample,
            // whatever the other tracks hold.
            cumulative += CadenceSamples(record.packet->length(), essence->HasD10Audio(), info.mBitsPerSample,
                                         info.mTracks.front().mChannelCount, 1);
    }
}

}  // namespace Vexilo
