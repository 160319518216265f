/*
 * Finds packages, tracks, descriptors and timecode in header metadata that has already been
 * loaded, and derives a few values from them. Most functions take either a PartitionMetadataPtr,
 * from which they reach the Preface, or a single package whose tracks they search. The searches
 * share FindTimelineTrack and FindPrimaryPackage, and take the first hit in stored order. Missing
 * links give null, zero or false and do not throw here. Returned pointers are plain and do not
 * keep the metadata alive, so the caller holds its own reference while it uses them.
 */
#include "file/mxf/MXFUtility.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "MXF/SDK/Types/Factories.h"
#include "MXF/SDK/Types/LabelMatch.h"
#include "file/mxf/LabelMatch.h"

namespace MXFUtils {

using MXF::SDK::Types::Rational;
using MXF::SDK::Types::UniversalLabel;
namespace DD = Vexilo::DataDefinitions;

namespace {

// Empty metadata gives a null Preface, which the functions below accept, so they need no test of
// their own for it.
const Structural::Preface* PrefaceOf(const PartitionMetadataPtr& metadata)
{
    return metadata ? Structural::findPreface(metadata.get()) : nullptr;
}

// The track's data definition when it counts (present, with a sequence).
bool CountingTrack(const Structural::GenericTrack* track, const UniversalLabel*& dataDefinition)
{
    // A track without a sequence does not count. One whose sequence lacks a data definition does,
    // and then dataDefinition is null, so whoever reads it must allow for that.
    const Structural::Sequence* sequence = track ? track->sequence() : nullptr;
    if (!sequence)
        return false;
    dataDefinition = sequence->dataDefinition();
    return true;
}

// The first timeline track of PACKAGE whose data definition satisfies MATCH.
template <class Match>
Structural::TimelineTrack* FindTimelineTrack(const Structural::GenericPackage* package, Match match)
{
    if (!package)
        return nullptr;
    for (Structural::GenericTrack* track : package->tracks()) {
        const UniversalLabel* dataDefinition = nullptr;
        auto* timeline = dynamic_cast<Structural::TimelineTrack*>(track);
        // The match runs last, and only for timeline tracks with a sequence. That order matters to
        // matches that keep a count, as in FindEssenceTrackOfPackage, since a rejected track must
        // not move their index.
        if (timeline && CountingTrack(track, dataDefinition) && match(dataDefinition, *timeline))
            return timeline;
    }
    return nullptr;
}

// Looks for a package of class Package, first as the Preface's primary package and then in the
// content storage. A primary package of another class is ignored: when it is a material package
// and a source package is wanted, the first source package in storage is the answer.
template <class Package>
Package* FindPrimaryPackage(const Structural::Preface* preface)
{
    if (!preface)
        return nullptr;
    if (auto* primary = dynamic_cast<Package*>(preface->primaryPackage()))
        return primary;
    const Structural::ContentStorage* storage = preface->contentStorage();
    if (!storage)
        return nullptr;
    for (Structural::GenericPackage* package : storage->packages()) {
        if (auto* found = dynamic_cast<Package*>(package))
            return found;
    }
    return nullptr;
}

const Structural::ContentStorage* ContentStorageOf(const PartitionMetadataPtr& metadata)
{
    const Structural::Preface* preface = PrefaceOf(metadata);
    return preface ? preface->contentStorage() : nullptr;
}

// The source package linked by the first essence container, or null when any step on the way is
// missing. It need not be the first source package in storage.
Structural::SourcePackage* FirstContainerPackage(const PartitionMetadataPtr& metadata)
{
    return Vexilo::GetLinkedSourcePackage(FirstEssenceContainerData(PrefaceOf(metadata)));
}

// The timecode component of a package's tracks, with its track's edit rate.
Structural::TimecodeComponent* TimecodeOfPackage(const Structural::GenericPackage* package, Rational* editRate)
{
    if (!package)
        return nullptr;
    for (const Structural::GenericTrack* track : package->tracks()) {
        const Structural::Sequence* sequence = track ? track->sequence() : nullptr;
        if (!sequence)
            continue;
        // All components of a sequence are looked at, so a timecode that follows another component
        // is still found.
        for (Structural::StructuralComponent* component : sequence->structuralComponents()) {
            auto* timecode = dynamic_cast<Structural::TimecodeComponent*>(component);
            if (!timecode)
                continue;
            const auto* timeline = dynamic_cast<const Structural::TimelineTrack*>(track);
            // Written only when the track is a timeline track with an edit rate. Otherwise the
            // caller's value stays, so it should be set beforehand.
            if (editRate && timeline && timeline->editRate())
                *editRate = *timeline->editRate();
            return timecode;
        }
    }
    return nullptr;
}

}  // namespace

Structural::EssenceContainerData* FirstEssenceContainerData(const Structural::Preface* preface)
{
    return Vexilo::GetEssenceContainerData(0, preface);
}

Structural::MaterialPackage* GetPrimaryMaterialPackage(const Structural::Preface* preface)
{
    return FindPrimaryPackage<Structural::MaterialPackage>(preface);
}

Structural::SourcePackage* GetPrimarySourcePackage(const Structural::Preface* preface)
{
    return FindPrimaryPackage<Structural::SourcePackage>(preface);
}

Structural::SourcePackage* GetLastSourcePackage(const Structural::ContentStorage* storage)
{
    if (!storage)
        return nullptr;
    // The loop runs to the end and keeps overwriting, which leaves the last source package in
    // stored order, or null when there is none.
    Structural::SourcePackage* last = nullptr;
    for (Structural::GenericPackage* package : storage->packages()) {
        if (auto* source = dynamic_cast<Structural::SourcePackage*>(package))
            last = source;
    }
    return last;
}

// The first picture descriptor in any source package of the storage, not just in the one the first
// container links. Despite its name it returns the descriptor, and null stands for no.
Structural::GenericPictureEssenceDescriptor* HasPictureDescriptor(PartitionMetadataPtr metadata)
{
    const Structural::ContentStorage* storage = ContentStorageOf(metadata);
    if (!storage)
        return nullptr;
    for (const Structural::GenericPackage* package : storage->packages()) {
        const auto* source = dynamic_cast<const Structural::SourcePackage*>(package);
        // A package that is not a source package is passed on as a null descriptor, finds nothing,
        // and the loop goes on.
        if (auto* picture = Vexilo::DescriptorOfClass<Structural::GenericPictureEssenceDescriptor>(
                source ? source->descriptor() : nullptr))
            return picture;
    }
    return nullptr;
}

// Looks only at the source package linked by the first essence container, a narrower search than
// that of HasPictureDescriptor.
Structural::GenericSoundEssenceDescriptor* HasSoundDescriptor(PartitionMetadataPtr metadata, std::uint32_t trackID,
                                                              bool any)
{
    return Vexilo::FindSoundEssenceDescriptor(FirstEssenceContainerData(PrefaceOf(metadata)), trackID, any);
}

std::int32_t ClassifyEssence(PartitionMetadataPtr metadata)
{
    // The picture test covers all source packages and the sound test only the first container, so
    // this can differ from ClassifyEssenceContainer, which asks both of one container. Empty
    // metadata has neither and gives kEssenceMixed.
    const bool picture = HasPictureDescriptor(metadata) != nullptr;
    const bool sound = HasSoundDescriptor(metadata, 0, true) != nullptr;
    if (picture && !sound)
        return Vexilo::kEssencePictureOnly;
    if (sound && !picture)
        return Vexilo::kEssenceSoundOnly;
    return Vexilo::kEssenceMixed;
}

Structural::AES3AudioEssenceDescriptor* FindAES3Descriptor(PartitionMetadataPtr metadata)
{
    const Structural::SourcePackage* package = FirstContainerPackage(metadata);
    if (!package)
        return nullptr;
    // The descriptor alone is not enough: the package must also have a timeline track whose data
    // definition is sound.
    const bool hasSoundTrack = FindTimelineTrack(
        package, [](const UniversalLabel* dd, const Structural::TimelineTrack&) { return DD::IsSound(dd); });
    // Only the package's own descriptor is considered. An AES3 descriptor inside a multiple
    // descriptor is not searched for, and the answer is then null.
    return hasSoundTrack ? dynamic_cast<Structural::AES3AudioEssenceDescriptor*>(package->descriptor()) : nullptr;
}

Structural::CDCIEssenceDescriptor* FindCDCIDescriptor(PartitionMetadataPtr metadata)
{
    const Structural::ContentStorage* storage = ContentStorageOf(metadata);
    if (!storage)
        return nullptr;
    // Only the first source package is looked at.
    for (const Structural::GenericPackage* package : storage->packages()) {
        // Returning from inside the loop ends the search at the first source package even when it
        // has no CDCI descriptor, so a later package that has one is not reached.
        if (const auto* source = dynamic_cast<const Structural::SourcePackage*>(package))
            return Vexilo::DescriptorOfClass<Structural::CDCIEssenceDescriptor>(source->descriptor());
    }
    return nullptr;
}

bool IsDisplayHeight1080(const Structural::GenericPictureEssenceDescriptor* descriptor)
{
    // A missing descriptor and a missing height both answer false, so false does not mean that
    // another height is known.
    const std::uint32_t* height = descriptor ? descriptor->displayHeight() : nullptr;
    return height && *height == 1080;
}

bool IsFieldBased(const Structural::GenericPictureEssenceDescriptor* descriptor)
{
    const std::uint8_t* layout = descriptor ? descriptor->frameLayout() : nullptr;
    // Any layout other than zero counts, and a descriptor that states no layout is taken as not
    // field based.
    return layout && *layout != 0;
}

Structural::TimelineTrack* FindDataTrack(const Structural::GenericPackage* package)
{
    return FindTimelineTrack(package,
                             [](const UniversalLabel* dd, const Structural::TimelineTrack&) { return DD::IsData(dd); });
}

bool HasDataTrack(const Structural::GenericPackage* package) { return FindDataTrack(package) != nullptr; }

// Picks the label test by kind and returns the first timeline track that passes. The same kind
// selects other labels here than in FindEssenceTrackOfPackage: kEssenceMixed asks for picture here
// and for sound there, so one function cannot stand in for the other.
Structural::TimelineTrack* FindTrackOfKind(const Structural::GenericPackage* package, std::int32_t kind)
{
    switch (kind) {
    case Vexilo::kEssenceMixed:
        return FindTimelineTrack(package, [](const UniversalLabel* dd, const Structural::TimelineTrack&) {
            return DD::IsPictureOrLegacyPicture(dd);
        });
    case Vexilo::kEssencePictureOnly:
        return FindTimelineTrack(
            package, [](const UniversalLabel* dd, const Structural::TimelineTrack&) { return DD::IsEssence(dd); });
    case Vexilo::kEssenceSoundTrack:
        return FindTimelineTrack(
            package, [](const UniversalLabel* dd, const Structural::TimelineTrack&) { return DD::IsPicture(dd); });
    default:
        return nullptr;
    }
}

bool HasTrackOfKind(const Structural::GenericPackage* package, std::int32_t kind)
{
    return FindTrackOfKind(package, kind) != nullptr;
}

Structural::TimelineTrack* FindEssenceTrackOfPackage(const Structural::GenericPackage* package, std::uint32_t index,
                                                     std::int32_t kind)
{
    // Sound tracks are known by their data definition or, whatever it says, by
    // running at a sound sampling rate.
    constexpr std::int32_t kSoundRate = 12000;
    // Rejects a null package as well as a material package, because the cast gives null for both.
    if (!dynamic_cast<const Structural::SourcePackage*>(package))
        return nullptr;
    // Shared by reference with the matches below; it holds how many suitable tracks have been
    // passed so far.
    std::uint32_t count = 0;
    switch (kind) {
    case Vexilo::kEssenceMixed:
        return FindTimelineTrack(package, [&](const UniversalLabel* dd, const Structural::TimelineTrack& track) {
            const Rational* rate = track.editRate();
            // The rate test needs a denominator of exactly 1: 48000/1 counts as sound under any
            // label, while 25/1 and 48000/1001 count only if the label says sound.
            const bool sound = DD::IsSoundOrLegacySound(dd) ||
                               (rate && rate->numerator >= kSoundRate && rate->denominator == 1);
            // The count moves only for a sound track, since && stops before it otherwise. With
            // index 1, the first sound track compares 0 with 1 and is passed over, and the second
            // compares 1 with 1 and is returned.
            return sound && count++ == index;
        });
    case Vexilo::kEssenceSoundOnly:
        return FindTimelineTrack(package, [&](const UniversalLabel* dd, const Structural::TimelineTrack&) {
            return DD::IsEssence(dd) && count++ == index;
        });
    case Vexilo::kEssenceSoundTrack:
        return FindTimelineTrack(
            package, [](const UniversalLabel* dd, const Structural::TimelineTrack&) { return DD::IsSound(dd); });
    default:
        return nullptr;
    }
}

bool HasEssenceTrackOfKind(const Structural::GenericPackage* package, std::int32_t kind)
{
    // Index 0 asks for the first track of the kind, so this is true as soon as one exists.
    return FindEssenceTrackOfPackage(package, 0, kind) != nullptr;
}

Structural::TimelineTrack* FindPictureOrSoundTrack(const Structural::GenericPackage* package)
{
    // Whichever comes first in track order wins; picture is not preferred over sound.
    return FindTimelineTrack(package, [](const UniversalLabel* dd, const Structural::TimelineTrack&) {
        return DD::IsPicture(dd) || DD::IsSound(dd);
    });
}

Structural::TimelineTrack* FindTimelineTrackByID(const Structural::GenericPackage* package, std::uint32_t trackID)
{
    if (!package)
        return nullptr;
    // Does its own walk and not FindTimelineTrack's, so a track without a sequence can be found by
    // its ID too. Tracks that carry no ID are passed over, and of duplicate IDs the first one
    // wins.
    for (Structural::GenericTrack* track : package->tracks()) {
        auto* timeline = dynamic_cast<Structural::TimelineTrack*>(track);
        if (timeline && timeline->trackID() && *timeline->trackID() == trackID)
            return timeline;
    }
    return nullptr;
}

const MXF::SDK::Types::UMID32* GetTrackSourcePackageUID(const Structural::GenericTrack* track)
{
    const Structural::Sequence* sequence = track ? track->sequence() : nullptr;
    if (!sequence)
        return nullptr;
    const auto components = sequence->structuralComponents();
    // Only the first component counts, and the empty test must come first because front() on an
    // empty list is undefined. A track that opens with something other than a source clip gives
    // null, whereas Vexilo::GetSourceClipIDs would look further along it.
    const auto* clip = components.empty() ? nullptr : dynamic_cast<const Structural::SourceClip*>(components.front());
    return clip ? clip->sourcePackageUID() : nullptr;
}

bool RemoveInactiveTimecodeTrack(Structural::GenericPackage* package)
{
    namespace Labels = MXF::SDK::Metadata::Structural::DataDefinitionULs;
    if (!package)
        return false;
    const auto tracks = package->tracks();
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const UniversalLabel* dataDefinition = nullptr;
        // The data definition may be null even for a track that counts, so it is tested before it
        // is dereferenced. Returning straight after the removal means that at most one track goes
        // per call and that no index is used after the list has changed.
        if (CountingTrack(tracks[i], dataDefinition) && dataDefinition &&
            MXF::SDK::Types::matches(*dataDefinition, Labels::timecode12MInactive))
            return package->removeTrack(i);
    }
    return false;
}

std::uint32_t GetFirstBodySID(PartitionMetadataPtr metadata)
{
    const Structural::EssenceContainerData* container = FirstEssenceContainerData(PrefaceOf(metadata));
    const std::uint32_t* bodySID = container ? container->bodySID() : nullptr;
    // Zero stands for a missing container or a missing body SID, so a caller cannot tell these
    // from a stored zero.
    return bodySID ? *bodySID : 0;
}

// The start position of the first source clip that opens a timeline track of the first container's
// source package. The answer may be null even though a clip was found, when the clip has no start
// position.
const std::int64_t* GetSourceClipStartPosition(PartitionMetadataPtr metadata, const Rational** editRate)
{
    const Structural::SourcePackage* package = FirstContainerPackage(metadata);
    if (!package)
        return nullptr;
    for (const Structural::GenericTrack* track : package->tracks()) {
        const auto* timeline = dynamic_cast<const Structural::TimelineTrack*>(track);
        const Structural::Sequence* sequence = timeline ? timeline->sequence() : nullptr;
        if (!sequence)
            continue;
        const auto components = sequence->structuralComponents();
        const auto* clip =
            components.empty() ? nullptr : dynamic_cast<const Structural::SourceClip*>(components.front());
        if (!clip)
            continue;
        // Set together with the answer, from the track of that very clip, and may itself be null.
        // When no clip is found the caller's pointer is left as it was.
        if (editRate)
            *editRate = timeline->editRate();
        return clip->startPosition();
    }
    return nullptr;
}

Structural::TimecodeComponent* FindTimecodeComponent(PartitionMetadataPtr metadata, Rational* editRate)
{
    const Structural::Preface* preface = PrefaceOf(metadata);
    if (!preface)
        return nullptr;
    // The order sets the preference: the material package first, then the primary source package,
    // then any package in storage. The last loop may visit the first two again, which costs time
    // but changes nothing, as they had no timecode.
    if (auto* found = TimecodeOfPackage(GetPrimaryMaterialPackage(preface), editRate))
        return found;
    if (auto* found = TimecodeOfPackage(GetPrimarySourcePackage(preface), editRate))
        return found;
    const Structural::ContentStorage* storage = preface->contentStorage();
    if (!storage)
        return nullptr;
    for (const Structural::GenericPackage* package : storage->packages()) {
        if (auto* found = TimecodeOfPackage(package, editRate))
            return found;
    }
    return nullptr;
}

std::uint32_t GetAudioBitRate(PartitionMetadataPtr metadata)
{
    const Structural::SourcePackage* package = FirstContainerPackage(metadata);
    if (!package)
        return 0;
    std::vector<const Structural::GenericSoundEssenceDescriptor*> sounds;
    const Structural::GenericDescriptor* descriptor = package->descriptor();
    // The sound descriptors are gathered first, so that one sum below serves both a multiple
    // descriptor and a single one. Other sub-descriptors are left out.
    if (const auto* multiple = dynamic_cast<const Structural::MultipleDescriptor*>(descriptor)) {
        for (const Structural::FileDescriptor* sub : multiple->fileDescriptors()) {
            if (const auto* sound = dynamic_cast<const Structural::GenericSoundEssenceDescriptor*>(sub))
                sounds.push_back(sound);
        }
    } else if (const auto* sound = dynamic_cast<const Structural::GenericSoundEssenceDescriptor*>(descriptor)) {
        sounds.push_back(sound);
    }

    // Every factor comes from the file. Rate times bits fits in 64 bits; the
    // channel count and the sum are checked against the 32-bit answer.
    constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t total = 0;
    for (const Structural::GenericSoundEssenceDescriptor* sound : sounds) {
        const std::uint32_t* channels = sound->channelCount();
        const std::uint32_t* bits = sound->quantizationBits();
        const Rational* rate = sound->audioSamplingRate();
        // A descriptor with a missing factor or a rate that is not positive adds nothing, and the
        // rest are still summed. The test also keeps the casts below from turning a negative
        // number into a huge one and the division from dividing by zero.
        if (!channels || !bits || !rate || rate->numerator <= 0 || rate->denominator <= 0)
            continue;
        // Multiplied before dividing, so that only the final fraction is lost. A rate of 48000/1
        // with 24 bits gives 1152000 per channel, and two channels add 2304000 to the total.
        const std::uint64_t perChannel =
            static_cast<std::uint64_t>(rate->numerator) * *bits / static_cast<std::uint64_t>(rate->denominator);
        // Compares by division because the product with the channel count could overflow 64 bits.
        // The total never passes kLimit, so the subtraction cannot wrap. A sum that would not fit
        // is answered with the largest 32-bit value, and zero channels skip the test to avoid
        // dividing by zero.
        if (*channels != 0 && perChannel > (kLimit - total) / *channels)
            return static_cast<std::uint32_t>(kLimit);
        total += perChannel * *channels;
    }
    return static_cast<std::uint32_t>(total);
}

MXF::SDK::Types::UMID32 GetMaterialPackageUMID(PartitionMetadataPtr metadata)
{
    const Structural::MaterialPackage* package = GetPrimaryMaterialPackage(PrefaceOf(metadata));
    if (package && package->packageUID())
        return *package->packageUID();
    // Made afresh on each call and not stored in the metadata, so a caller that needs the same
    // UMID again must keep this one.
    return MXF::SDK::Types::Factories::UID::generateBasicUMID(13, 16, 2, 1, 0);
}

std::u16string UMIDToText(const MXF::SDK::Types::UMID32& umid)
{
    std::u16string text;
    for (char c : umid.toString(0)) {
        // Dots are dropped and letters raised, so a text such as 0a.2b becomes 0A2B. The cast to
        // unsigned char is needed because toupper is undefined for negative values other than EOF.
        if (c != '.')
            text += static_cast<char16_t>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace MXFUtils
