#include "host/AudioDescription.h"

#include <algorithm>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "MXF/SDK/Types/LabelMatch.h"
#include "essence/EssenceDescriptor.h"
#include "file/mxf/MXFHelpers.h"
#include "file/mxf/MXFUtility.h"
#include "file/MediaFileDescriptorFrames.h"
#include "host/services/ExceptionTrace.h"
#include "host/HandlerSteps.h"
#include "host/OpenForInfo.h"

namespace Vexilo {
namespace {

using MXF::SDK::Types::matches;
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

// What real sound descriptors hold. Channel maps and sample blocks are sized from
// these values, so a descriptor beyond them is damaged, not a clip to serve.
constexpr std::uint32_t kMaxChannelsPerDescriptor = 64;
constexpr double kMinSamplingRate = 1.0;
constexpr double kMaxSamplingRate = 768000.0;
constexpr std::uint32_t kMaxQuantizationBits = 32;

bool IsPlausibleSamplingRate(const Rational& rate)
{
    if (rate.denominator <= 0)
        return false;
    const double hertz = static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator);
    return hertz >= kMinSamplingRate && hertz <= kMaxSamplingRate;
}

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
    // No element at all: the file ends before its sound, whatever it declares.
    if (!reader->nextEditUnit(0, first) || !first.packet)
        return 0;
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

bool IsDVDIFContainer(const UniversalLabel& label) { return matches(label, kDVDIFContainer, 14); }

InfoOutcome DescribeSoundCoding(const UniversalLabel* container, const UniversalLabel* compression,
                                std::uint32_t quantizationBits, SoundCoding& coding)
{
    coding = SoundCoding();
    if (container && compression) {
        if (matches(*container, kCodedSoundContainer)) {
            if (!matches(*compression, kCodedSoundCompression))
                return InfoOutcome::kAudioCodingUnsupported;
            coding.mCoded = true;
        } else if (matches(*container, kALawContainer)) {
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
            return InfoOutcome::kAudioCodingUnsupported;
        // A-law is delivered decoded to 16 bits; the file stores one byte a sample.
        coding.mBitsPerSample = 16;
        coding.mSampleType = 3;
        coding.mStoredBytes = 1;
        break;
    default:
        return InfoOutcome::kAudioCodingUnsupported;
    }
    return InfoOutcome::kSuccess;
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

namespace {

// What the audio description of one file works on, step by step.
struct AudioState {
    const MediaFileDescriptorPtr& mFile;
    const std::shared_ptr<EssenceDescriptor>& mEssence;
    AudioInfo& mInfo;
    TimecodeRecord* mTimecode;
    const ClipTiming& mTiming;
    PartitionMetadataPtr mMetadata{};
    const Structural::Preface* mPreface = nullptr;
    std::uint32_t mChannels = 0;  // of the tracks taken so far
    AudioInfo mDeclared{};         // the first accepted track as its descriptor gives it
};

// One essence track of the file while its steps describe it; a step that finds
// it is no usable sound track leaves it out.
struct SoundTrack {
    std::uint32_t mContainerIndex;
    std::uint32_t mTrackIndex;
    std::int32_t mKind;
    const Structural::EssenceContainerData* mContainer;
    const Structural::TimelineTrack* mTrack;
    const Structural::GenericSoundEssenceDescriptor* mSound = nullptr;
    AudioInfo mInfo{};
    SoundCoding mCoding{};
    bool mLeftOut = false;
};

InfoOutcome FindSoundDescriptor(AudioState&, SoundTrack& t)
{
    const std::uint32_t trackID = t.mTrack->trackID() ? *t.mTrack->trackID() : 0;
    t.mSound = FindSoundEssenceDescriptor(t.mContainer, trackID, false);
    if (!t.mSound || !t.mSound->channelCount() || *t.mSound->channelCount() == 0) {
        t.mLeftOut = true;
        return InfoOutcome::kSuccess;
    }
    t.mInfo.mChannelCount = *t.mSound->channelCount();
    const Rational* sampling = t.mSound->audioSamplingRate();
    // A rate that cannot be divided by is a damaged descriptor.
    if (!sampling || !IsPlausibleSamplingRate(*sampling) || t.mInfo.mChannelCount > kMaxChannelsPerDescriptor)
        return InfoOutcome::kAudioMetadataUnusable;
    t.mInfo.mSampleRate = static_cast<std::int32_t>(
        static_cast<float>(sampling->numerator) / static_cast<float>(sampling->denominator) + 0.5f);
    return InfoOutcome::kSuccess;
}

InfoOutcome ReadCoding(AudioState&, SoundTrack& t)
{
    const UniversalLabel* containerLabel = t.mSound->essenceContainer();
    if (containerLabel && IsDVDIFContainer(*containerLabel)) {
        t.mLeftOut = true;
        return InfoOutcome::kSuccess;
    }
    const std::uint32_t bits = t.mSound->quantizationBits() ? *t.mSound->quantizationBits() : 0;
    if (bits < 1 || bits > kMaxQuantizationBits)
        return InfoOutcome::kAudioMetadataUnusable;
    const InfoOutcome coding = DescribeSoundCoding(containerLabel, t.mSound->soundCompression(), bits, t.mCoding);
    if (coding != InfoOutcome::kSuccess)
        return coding;
    t.mInfo.mBitsPerSample = t.mCoding.mBitsPerSample;
    t.mInfo.mSampleType = t.mCoding.mSampleType;
    return InfoOutcome::kSuccess;
}

InfoOutcome ReadEditRates(AudioState& s, SoundTrack& t)
{
    const Rational* descriptorRate = t.mSound->sampleRate();
    if (!descriptorRate || descriptorRate->denominator == 0)
        return InfoOutcome::kAudioMetadataUnusable;
    t.mInfo.mEditRateNumerator = descriptorRate->numerator;
    t.mInfo.mEditRateDenominator = descriptorRate->denominator;
    if (s.mTimecode) {
        std::int32_t numerator = descriptorRate->numerator;
        std::int32_t denominator = descriptorRate->denominator;
        if (!(denominator > 0 && numerator / denominator <= 500))
            ProbeEditRate(s.mMetadata, numerator, denominator);
        FillTimecodeRecord(*s.mTimecode, s.mMetadata, static_cast<std::uint32_t>(numerator),
                           static_cast<std::uint32_t>(denominator));
    }
    if (const Rational* trackRate = t.mTrack->editRate()) {
        if (trackRate->denominator == 0)
            return InfoOutcome::kAudioMetadataUnusable;
        t.mInfo.mEditRateNumerator = trackRate->numerator;
        t.mInfo.mEditRateDenominator = trackRate->denominator;
    }
    return InfoOutcome::kSuccess;
}

InfoOutcome ReadLength(AudioState& s, SoundTrack& t)
{
    AudioInfo& x = t.mInfo;
    const Structural::Sequence* sequence = t.mTrack->sequence();
    t.mLeftOut = !sequence || !sequence->duration() ||
                 !ComputeSoundLength(*sequence->duration(), s.mTiming, x.mSampleRate,
                                     {x.mEditRateNumerator, x.mEditRateDenominator}, x.mSamplesPerEditUnit,
                                     x.mSampleCount);
    return InfoOutcome::kSuccess;
}

InfoOutcome TakeTrack(AudioState& s, SoundTrack& t)
{
    AudioInfo& x = t.mInfo;
    // Tracks agree by what they declare; only an accepted track is located in
    // the file.
    if (s.mChannels == 0) {
        s.mInfo = x;
        s.mDeclared = x;
    } else if (!SameRateAndLayout(x, s.mDeclared)) {
        return InfoOutcome::kSuccess;
    }
    AudioTrackRow row;
    row.mContainerIndex = t.mContainerIndex;
    row.mTrackIndex = t.mTrackIndex;
    row.mTrackKind = t.mKind;
    row.mChannelCount = x.mChannelCount;
    if (x.mEditRateNumerator == x.mSampleRate && x.mEditRateDenominator == 1) {
        // The clip holds the whole track: fewer samples in it than
        // declared means the rest is not written yet; the clip then holds
        // the samples of its shortest track.
        const std::int64_t present = LocateClipWrappedSound(*s.mFile, x, t.mCoding, x.mChannelCount, row);
        if (present >= 0 && present < s.mInfo.mSampleCount)
            s.mInfo.mSampleCount = present;
    }
    s.mInfo.mTracks.push_back(row);
    s.mChannels += x.mChannelCount;
    return InfoOutcome::kSuccess;
}

using TrackStep = InfoOutcome (*)(AudioState&, SoundTrack&);
constexpr TrackStep kTrackSteps[] = {
    &FindSoundDescriptor,
    &ReadCoding,
    &ReadEditRates,
    &ReadLength,
    &TakeTrack,
};

InfoOutcome DescribeTrack(AudioState& s, SoundTrack& track)
{
    for (const TrackStep step : kTrackSteps) {
        const InfoOutcome outcome = step(s, track);
        if (outcome != InfoOutcome::kSuccess || track.mLeftOut)
            return outcome;
    }
    return InfoOutcome::kSuccess;
}

InfoOutcome OpenFile(AudioState& s)
{
    if (!s.mFile)
        return InfoOutcome::kAudioFileUnopened;
    if (!s.mFile->IsOpen())
        s.mFile->OpenFile();
    return s.mFile->IsOpen() ? InfoOutcome::kSuccess : InfoOutcome::kAudioFileUnopened;
}

InfoOutcome FindPreface(AudioState& s)
{
    s.mMetadata = s.mFile->GetPartitionMetadata();
    s.mPreface = s.mMetadata ? Structural::findPreface(s.mMetadata.get()) : nullptr;
    return s.mPreface ? InfoOutcome::kSuccess : InfoOutcome::kAudioMetadataUnusable;
}

InfoOutcome DescribeTracks(AudioState& s)
{
    for (std::uint32_t i = 0;; ++i) {
        const Structural::EssenceContainerData* container = GetEssenceContainerData(i, s.mPreface);
        if (!container)
            return InfoOutcome::kSuccess;
        const std::int32_t kind = ClassifyEssenceContainer(container);
        for (std::uint32_t j = 0;; ++j) {
            const Structural::TimelineTrack* track = FindEssenceTrack(j, container, kind);
            if (!track)
                break;
            SoundTrack sound{i, j, kind, container, track};
            const InfoOutcome outcome = DescribeTrack(s, sound);
            if (outcome != InfoOutcome::kSuccess)
                return outcome;
        }
    }
}

InfoOutcome DescribeFile(AudioState& s)
{
    AudioInfo& info = s.mInfo;
    info.mChannelCount = s.mChannels;
    info.mBitRate = MXFUtils::GetAudioBitRate(s.mMetadata);
    ReadMaterialPackageNames(s.mPreface, info.mClipName, info.mPackageIdentifier);
    info.mAudioCoding = 0;
    info.mStartOffset = 0;
    if (const std::shared_ptr<EssenceDescriptor>& essence = s.mEssence) {
        info.mStartOffset = essence->mStartOffset;
        info.mAudioCoding = essence->HasD10Audio() ? 1 : essence->IsProxy() ? 2 : 0;
        MeasureAudioCadence(s.mFile, essence, info);
    }
    return InfoOutcome::kSuccess;
}

using AudioStep = InfoOutcome (*)(AudioState&);
constexpr AudioStep kAudioSteps[] = {
    &OpenFile,
    &FindPreface,
    &DescribeTracks,
    &DescribeFile,
};

}  // namespace

InfoOutcome GetAudioInfo(const MediaFileDescriptorPtr& file, const std::shared_ptr<EssenceDescriptor>& essence,
                         AudioInfo& info, TimecodeRecord* timecode, const ClipTiming& timing)
{
    info = AudioInfo();
    AudioState state{file, essence, info, timecode, timing};
    try {
        return RunSteps(kAudioSteps, state, InfoOutcome::kSuccess);
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "GetAudioInfo", error);
        return InfoOutcome::kAudioMetadataUnusable;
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
