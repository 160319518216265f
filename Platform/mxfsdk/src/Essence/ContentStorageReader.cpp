/*
 * Turns the metadata of one essence container into element readers for its tracks. The constructor
 * takes the file package and stream IDs from the container data; describeTrack gathers a track's
 * numbers, rates and sound layout from them. elementReader passes that description and the lazily
 * loaded index to a clip-wrapped or frame-wrapped reader, unless the profile supplies its own.
 * Without a container or a linked source package no track is found, so describeTrack returns false
 * and elementReader null.
 */
#include "MXF/SDK/Essence/ContentStorageReader.h"

#include "MXF/SDK/Essence/ClipWrappedElementReader.h"
#include "MXF/SDK/Essence/FrameWrappedElementReader.h"
#include "MXF/SDK/IndexTables/IndexTableLoader.h"
#include "MXF/SDK/Metadata/Structural/Components.h"
#include "MXF/SDK/Metadata/Structural/Descriptors.h"
#include "MXF/SDK/Metadata/Structural/Labels.h"
#include "MXF/SDK/Metadata/Structural/Packages.h"
#include "MXF/SDK/Metadata/Structural/Preface.h"
#include "MXF/SDK/Metadata/Structural/SoundDescriptors.h"
#include "MXF/SDK/Metadata/Structural/Tracks.h"
#include "MXF/SDK/MXFIO/Reader.h"
#include "MXF/SDK/Types/LabelMatch.h"

namespace MXF {
namespace SDK {
namespace MXFIO {

namespace Structural = Metadata::Structural;

namespace {

// Accepts a null package, which is how a reader without a usable container ends up reporting that
// it has no tracks.
const Structural::GenericTrack* findTrack(const Structural::SourcePackage* package, std::uint32_t trackID)
{
    if (!package)
        return nullptr;
    for (const Structural::GenericTrack* t : package->tracks())
        if (t && t->trackID() && *t->trackID() == trackID)
            return t;
    return nullptr;
}

const Types::UniversalLabel* dataDefinitionOf(const Structural::GenericTrack& track)
{
    const Structural::StructuralComponent* segment = track.segment();
    return segment ? segment->dataDefinition() : nullptr;
}

// The descriptor of a track: the package's own, or the sub-descriptor of a multiple
// descriptor linked to the track (else the one at the track's place among the
// essence tracks).
const Structural::FileDescriptor* descriptorOf(const Structural::SourcePackage& package, std::uint32_t trackID,
                                               std::size_t essenceOrdinal)
{
    const Structural::GenericDescriptor* d = package.descriptor();
    const auto* multiple = dynamic_cast<const Structural::MultipleDescriptor*>(d);
    // A single descriptor serves each track of the package; the cast gives null when it is not a
    // file descriptor.
    if (!multiple)
        return dynamic_cast<const Structural::FileDescriptor*>(d);
    const auto subs = multiple->fileDescriptors();
    for (const Structural::FileDescriptor* file : subs)
        if (file && file->linkedTrackID() && *file->linkedTrackID() == trackID)
            return file;
    // No link matched, so the place among the essence tracks decides: ordinal 1 takes the second
    // sub-descriptor, and an ordinal beyond the list gives null.
    return essenceOrdinal < subs.size() ? subs[essenceOrdinal] : nullptr;
}

}  // namespace

ContentStorageReader::ContentStorageReader(Reader& reader, const Structural::EssenceContainerData* container, bool useIndex,
                                           bool detectPhysicalWrapping, std::shared_ptr<ContentStorageProfile> profile)
    : mReader(reader), mUseIndex(useIndex), mDetectPhysicalWrapping(detectPhysicalWrapping), mProfile(std::move(profile))
{
    if (container) {
        // The cast yields null for a linked package that is not a source package, and mPackage
        // then stays null.
        mPackage = dynamic_cast<const Structural::SourcePackage*>(container->linkedPackage());
        mBodySID = container->bodySID() ? *container->bodySID() : 0;
        mIndexSID = container->indexSID() ? *container->indexSID() : 0;
    }
}

ContentStorageReader::~ContentStorageReader() = default;

// The data definition label decides first. Only when it is absent or matches none of the three
// kinds does the track number count, and a missing number is treated as 0, which gives Other.
EssenceTrack::Kind ContentStorageReader::kindOf(const Structural::GenericTrack& track)
{
    if (const Types::UniversalLabel* dd = dataDefinitionOf(track)) {
        if (Types::matches(*dd, Structural::DataDefinitionULs::picture))
            return EssenceTrack::Kind::Picture;
        if (Types::matches(*dd, Structural::DataDefinitionULs::audio))
            return EssenceTrack::Kind::Sound;
        if (Types::matches(*dd, Structural::DataDefinitionULs::data))
            return EssenceTrack::Kind::Data;
    }
    const std::uint32_t number = track.trackNumber() ? *track.trackNumber() : 0;
    // The top byte of the track number is the item type of the element key: 0x16010100 >> 24 is
    // 0x16, so the track is sound.
    switch (number >> 24) {
    case 0x15:
    case 0x05:
    case 0x18:
        return EssenceTrack::Kind::Picture;
    case 0x16:
    case 0x06:
        return EssenceTrack::Kind::Sound;
    case 0x17:
    case 0x07:
        return EssenceTrack::Kind::Data;
    default:
        return EssenceTrack::Kind::Other;
    }
}

std::shared_ptr<const IndexTables::IndexTable> ContentStorageReader::indexTable()
{
    if (!mIndexLoaded) {
        // Set before loading, so the load is tried only once: a null result is remembered as well,
        // and a load that throws is not repeated by later calls.
        mIndexLoaded = true;
        if (mUseIndex && mIndexSID != 0)
            mIndex = IndexTables::loadIndexTable(mReader, mIndexSID, mBodySID);
    }
    return mIndex;
}

bool ContentStorageReader::describeTrack(std::uint32_t trackID, EssenceTrack& out) const
{
    const Structural::GenericTrack* track = findTrack(mPackage, trackID);
    if (!track)
        return false;
    // Clears whatever the caller passed in, so optional properties missing from the metadata keep
    // their defaults. When the track is not found, out is left untouched.
    out = EssenceTrack();
    out.trackID = trackID;
    out.trackNumber = track->trackNumber() ? *track->trackNumber() : 0;
    out.kind = kindOf(*track);
    out.bodySID = mBodySID;
    out.indexSID = mIndexSID;
    std::size_t essenceOrdinal = 0;
    for (const Structural::GenericTrack* t : mPackage->tracks()) {
        if (!t || t == track)
            break;
        // Counts the tracks ahead of this one. For picture, sound, sound, the last track has one
        // sound before it and essenceOrdinal 2; tracks of kind Other count for neither.
        const EssenceTrack::Kind k = kindOf(*t);
        if (k == EssenceTrack::Kind::Sound)
            ++out.soundOrdinal;
        if (k != EssenceTrack::Kind::Other)
            ++essenceOrdinal;
    }
    if (const auto* timeline = dynamic_cast<const Structural::TimelineTrack*>(track))
        if (timeline->editRate())
            out.editRate = *timeline->editRate();
    if (const Structural::StructuralComponent* segment = track->segment())
        if (segment->duration())
            out.duration = *segment->duration();
    const Structural::FileDescriptor* descriptor = descriptorOf(*mPackage, trackID, essenceOrdinal);
    if (const auto* sound = dynamic_cast<const Structural::GenericSoundEssenceDescriptor*>(descriptor)) {
        out.soundDescriptor = sound;
        // The audio sampling rate takes precedence; the descriptor's general sample rate is only
        // the fallback.
        if (sound->audioSamplingRate())
            out.sampleRate = *sound->audioSamplingRate();
        else if (sound->sampleRate())
            out.sampleRate = *sound->sampleRate();
        if (const auto* wave = dynamic_cast<const Structural::WaveAudioDescriptor*>(sound); wave && wave->blockAlign())
            out.blockAlign = *wave->blockAlign();
        if (out.blockAlign == 0 && sound->channelCount() && sound->quantizationBits()) {
            // Without a block align, one is derived from whole bytes per sample: 2 channels of 20
            // bits give 2 * ((20 + 7) / 8) = 6 bytes. The 64-bit product can't overflow, and a
            // result above 0xFFFF is rejected as 0, meaning unknown.
            const std::uint64_t bytes = std::uint64_t(*sound->channelCount()) * ((*sound->quantizationBits() + 7) / 8);
            out.blockAlign = bytes <= 0xFFFF ? static_cast<std::uint32_t>(bytes) : 0;
        }
    }
    return true;
}

std::unique_ptr<ElementReader> ContentStorageReader::elementReader(std::uint32_t trackID, std::int64_t start,
                                                                   std::int64_t end, const Types::Rational& editRate)
{
    const Structural::GenericTrack* track = findTrack(mPackage, trackID);
    if (!track)
        return nullptr;
    if (mProfile) {
        bool known = false;
        const Types::UniversalLabel* dd = dataDefinitionOf(*track);
        // A custom reader needs all of this: an answered query, a label the profile knows, a
        // factory, and a factory call that succeeds with a non-null reader. Otherwise the
        // library's own readers are used.
        if (dd && mProfile->isEssenceDataDefinition(*dd, known) == ContentStorageProfile::kAnswered && known) {
            if (CustomElementReaderFactory* factory = mProfile->customElementReaderFactory()) {
                std::unique_ptr<ElementReader> custom;
                if (factory->create(custom, trackID, editRate) && custom)
                    return custom;
            }
        }
    }
    EssenceTrack info;
    describeTrack(trackID, info);
    auto index = indexTable();

    bool clip = false;
    // Wrapping is judged from the stored essence, not from the declared label; with detection off,
    // the track is read as frame-wrapped.
    if (mDetectPhysicalWrapping)
        clip = ClipWrappedElementReader::holdsSeveralEditUnits(mReader, info, index);
    std::unique_ptr<TrackElementReader> reader;
    if (clip) {
        // A clip is entered at the caller's rate when it is a sound clip.
        if (info.kind == EssenceTrack::Kind::Sound && editRate.normalised().isValid() && editRate.numerator > 0)
            info.editRate = editRate.normalised();
        reader = std::make_unique<ClipWrappedElementReader>(mReader, info, index, mProfile);
    } else {
        reader = std::make_unique<FrameWrappedElementReader>(mReader, info, index, mProfile);
    }
    // The end is set before the seek, so that the seek already knows the limit.
    reader->setEnd(end);
    if (start > 0)
        reader->seek(static_cast<std::uint64_t>(start));
    return reader;
}

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
