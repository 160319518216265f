/*
 * Computes where the audio of an edit unit lies instead of scanning for it. Init, run by the
 * constructor, takes the duration from the picture track, the bytes per edit unit from the rates
 * and block align, and the edit units per KLV from a sample partition. nextEditUnit then turns the
 * position into a partition of the channel and an offset in its KLV. When Init stops early, the
 * sizes it has not reached stay 0 and nextEditUnit gives no element.
 */
#include "index/ElementReadersAVCAudio.h"

#include <limits>
#include <utility>
#include <vector>

#include "MXF/SDK/Types/LabelMatch.h"
#include "MXF/SDK/MXFIO/Partition.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "MXF/SDK/Packs/RandomIndexPack.h"
#include "MXF/SDK/Types/LabelMatch.h"
#include "file/mxf/MXFHelpers.h"

namespace Vexilo {
namespace {

namespace Structural = MXF::SDK::Metadata::Structural;

// Essence container data of the layout: the picture is container 0, the first
// sound channel container 2, and channel n lies in body SID n + 3.
constexpr std::uint32_t kPictureContainer = 0;
constexpr std::uint32_t kSoundContainer = 2;
constexpr std::uint32_t kFirstSoundBodySID = 3;

const Structural::TimelineTrack* FindTrackWithDefinition(const Structural::GenericPackage* package,
                                                         const MXF::SDK::Types::UniversalLabel& definition)
{
    if (!package)
        return nullptr;
    for (const Structural::GenericTrack* track : package->tracks()) {
        // Tracks of another class, or without a sequence or data definition, fall through as null
        // and are skipped.
        const auto* timeline = dynamic_cast<const Structural::TimelineTrack*>(track);
        const Structural::Sequence* sequence = timeline ? timeline->sequence() : nullptr;
        const MXF::SDK::Types::UniversalLabel* kind = sequence ? sequence->dataDefinition() : nullptr;
        if (kind && MXF::SDK::Types::matches(*kind, definition))
            return timeline;
    }
    return nullptr;
}

bool IsValidRate(const MXF::SDK::Types::Rational* rate)
{
    // Both parts must be positive: they end up as factors and divisors in unsigned arithmetic,
    // where a negative value would turn into a huge one.
    return rate && rate->numerator > 0 && rate->denominator > 0;
}

}  // namespace

CustomAVCAudioElementReader::CustomAVCAudioElementReader(ReaderPointer reader, SharedMetadata metadata)
    : CustomElementReader(std::move(reader)), mMetadata(std::move(metadata))
{
    Init();
}

CustomAVCAudioElementReader::~CustomAVCAudioElementReader() = default;

const Structural::GenericSoundEssenceDescriptor* CustomAVCAudioElementReader::soundDescriptor() const
{
    return mSoundDescriptor;
}

const Structural::TimelineTrack* CustomAVCAudioElementReader::FindAudioTrack(const Structural::GenericPackage* package)
{
    return FindTrackWithDefinition(package, Structural::DataDefinitionULs::audio);
}

const Structural::TimelineTrack* CustomAVCAudioElementReader::FindPictureTrack(
    const Structural::GenericPackage* package)
{
    return FindTrackWithDefinition(package, Structural::DataDefinitionULs::picture);
}

void CustomAVCAudioElementReader::Init()
{
    // The descriptor kept below is a bare pointer into this metadata, which mMetadata holds for
    // the reader's life.
    const Structural::Preface* preface = mMetadata ? Structural::findPreface(mMetadata.get()) : nullptr;
    if (!preface || !mReader)
        return;
    std::uint32_t count = 0;
    // The containers are counted by asking for the next index until none comes back; nextEditUnit
    // uses the count to reject channels the file does not have.
    while (GetEssenceContainerData(count, preface))
        ++count;
    mEssenceContainerCount = count;
    const Structural::EssenceContainerData* pictureContainer = GetEssenceContainerData(kPictureContainer, preface);
    const Structural::EssenceContainerData* soundContainer = GetEssenceContainerData(kSoundContainer, preface);
    const Structural::SourcePackage* picturePackage = GetLinkedSourcePackage(pictureContainer);
    const Structural::SourcePackage* soundPackage = GetLinkedSourcePackage(soundContainer);
    if (!picturePackage || !soundPackage)
        return;
    mSoundDescriptor = DescriptorOfClass<Structural::WaveAudioDescriptor>(soundPackage->descriptor());

    const Structural::TimelineTrack* pictureTrack = FindPictureTrack(picturePackage);
    const Structural::TimelineTrack* soundTrack = FindAudioTrack(soundPackage);
    const Structural::Sequence* sequence = pictureTrack ? pictureTrack->sequence() : nullptr;
    // The picture track sets the length of the audio. Without a positive duration mDuration stays
    // 0, and each position is then past the end.
    if (sequence && sequence->duration() && *sequence->duration() > 0)
        mDuration = static_cast<std::uint64_t>(*sequence->duration());

    // Bytes of one edit unit: (sound rate / picture rate) x block align, rounded up.
    const MXF::SDK::Types::Rational* pictureRate = pictureTrack ? pictureTrack->editRate() : nullptr;
    const MXF::SDK::Types::Rational* soundRate = soundTrack ? soundTrack->editRate() : nullptr;
    const std::uint16_t* blockAlign = mSoundDescriptor ? mSoundDescriptor->blockAlign() : nullptr;
    if (!IsValidRate(pictureRate) || !IsValidRate(soundRate) || !blockAlign || *blockAlign == 0)
        return;
    // With sound at 48000/1, picture at 25/1 and a block align of 3, the numerator is 144000 and
    // the denominator 25, which gives 5760 bytes.
    const std::uint64_t numerator =
        std::uint64_t(soundRate->numerator) * std::uint64_t(pictureRate->denominator) * *blockAlign;
    const std::uint64_t denominator = std::uint64_t(soundRate->denominator) * std::uint64_t(pictureRate->numerator);
    // Both are stored in 32 bits; a larger value leaves mBytesPerEditUnit at 0 rather than cut
    // off.
    if (numerator > std::numeric_limits<std::uint32_t>::max() || denominator > std::numeric_limits<std::uint32_t>::max())
        return;
    mBytesPerEditUnitNumerator = static_cast<std::uint32_t>(numerator);
    mBytesPerEditUnitDenominator = static_cast<std::uint32_t>(denominator);
    const std::uint64_t bytes = (numerator - 1 + denominator) / denominator;
    if (bytes > std::numeric_limits<std::uint32_t>::max())
        return;
    mBytesPerEditUnit = static_cast<std::uint32_t>(bytes);

    // Edit units of one audio KLV, from a partition before the last one of the
    // first channel (the last may still be short).
    const std::uint32_t bodySID = soundContainer->bodySID() ? *soundContainer->bodySID() : 0;
    MXF::SDK::MXFIO::Partition* last = mReader->lastPartition();
    MXF::SDK::MXFIO::Partition* partition = last ? mReader->previousPartition(last, bodySID) : nullptr;
    if (partition)
        partition->rewind();
    // The second step back gets away from the channel's last partition. If either step finds none,
    // mEditUnitsPerAudioKLV stays 0.
    partition = partition ? mReader->previousPartition(partition, bodySID) : nullptr;
    if (!partition)
        return;
    partition->rewind();
    std::unique_ptr<MXF::SDK::KLV::Packet> packet = partition->nextBodyKLV(1);
    // Uses the exact fraction, not the rounded byte count: a KLV of 57600 bytes gives 57600 x 25 /
    // 144000 = 10 edit units.
    if (packet)
        mEditUnitsPerAudioKLV = packet->length() * mBytesPerEditUnitDenominator / mBytesPerEditUnitNumerator;
}

bool CustomAVCAudioElementReader::seek(std::uint64_t editUnit)
{
    // nextEditUnit goes by mAudioPosition, not by the base's mPosition, hence this override.
    mAudioPosition = editUnit;
    return true;
}

bool CustomAVCAudioElementReader::nextEditUnit(std::uint64_t valueLimit, ElementRecord& record)
{
    record.reset();
    if (mAudioPosition >= mDuration || mEditUnitsPerAudioKLV == 0 || mBytesPerEditUnit == 0 || !mReader)
        return false;
    // At 10 edit units per KLV, position 23 lies in the channel's third partition (k = 2), as edit
    // unit 3 of its KLV.
    const std::uint64_t k = mAudioPosition / mEditUnitsPerAudioKLV;
    const std::uint64_t bodySID = std::uint64_t(mElementNumber) + kFirstSoundBodySID;
    // Container index and body SID differ by one in this layout, so the count is also the highest
    // body SID: with four containers, channels 0 and 1 pass and channel 2 is refused.
    if (bodySID > mEssenceContainerCount)
        return false;
    const MXF::SDK::Packs::RandomIndexPack* rip = mReader->rip();
    if (!rip)
        return false;
    // The k-th entry stands for the k-th KLV only because each partition of the channel holds a
    // single one.
    const std::vector<MXF::SDK::Packs::RandomIndexPack::Entry> entries =
        rip->entriesForBodySID(static_cast<std::uint32_t>(bodySID));
    // An audio position beyond the audio partitions has no audio.
    if (k >= entries.size())
        return false;
    MXF::SDK::MXFIO::Partition* partition = mReader->partitionAtOffset(entries[k].offset);
    if (!partition)
        return false;
    partition->rewind();
    mCurrentAudioKLV = partition->nextBodyKLV(valueLimit);
    if (!mCurrentAudioKLV)
        return false;
    // For position 23 in the example this is 5760 x 3 = 17280.
    const std::uint64_t offset = std::uint64_t(mBytesPerEditUnit) * (mAudioPosition % mEditUnitsPerAudioKLV);
    // The last edit unit of a KLV may be shorter than the others: it gets the
    // bytes there are, and none past the value.
    const std::uint64_t available = mCurrentAudioKLV->value().availableLength();
    if (offset >= available)
        return false;
    // With 20000 bytes in the value and an offset of 17280, the packet gets the remaining 2720
    // bytes.
    const std::uint64_t length = std::min<std::uint64_t>(mBytesPerEditUnit, available - offset);
    record.packet = std::make_unique<MXF::SDK::KLV::Packet>(*mCurrentAudioKLV, mCurrentAudioKLV->key(),
                                                            mCurrentAudioKLV->berLengthSize(), offset, length);
    // Moves on only after success, so a failed call leaves the position where it was and the next
    // call tries the same edit unit.
    ++mAudioPosition;
    return true;
}

}  // namespace Vexilo
