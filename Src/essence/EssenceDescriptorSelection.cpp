/*
 * Turns an MXF file's header metadata into one plain record and lets the given prototypes pick the
 * descriptor for its video. SelectEssenceDescriptor walks from the preface to the first essence
 * container, its source package, a track and the picture descriptor, and gives up with an empty
 * pointer at the first missing link. ReadPictureFields and FindJ2KSubDescriptor copy what the
 * picture descriptor says into plain fields. Only a complete walk reaches ChooseEssenceDescriptor,
 * which gets the record together with the track's timing.
 */
#include "essence/EssenceDescriptorSelection.h"

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "essence/EssenceDescriptorChoice.h"
#include "essence/LabelText.h"
#include "file/mxf/MXFUtility.h"
#include "file/mxf/OperationalPattern.h"

namespace Vexilo {

namespace {

// The metadata getters answer an absent property with a null pointer. A present one is copied, so
// the result does not point back into the metadata, and a present 0 stays distinct from an absent
// value.
template <class T>
std::optional<T> Optional(const T* value)
{
    return value ? std::optional<T>(*value) : std::nullopt;
}

// An absent text and an empty one both come out as an empty string, so the record cannot tell them
// apart.
std::u16string Text(const MXF::SDK::Types::UTF16String* text)
{
    return text ? text->text() : std::u16string();
}

// Whether any essence container's package carries ANC packets.
bool HasAncDataDescriptor(const Structural::Preface* preface)
{
    const Structural::ContentStorage* storage = preface->contentStorage();
    if (!storage)
        return false;
    // Looks at every container, not just the first one that SelectEssenceDescriptor works from, so
    // ANC packets in another package count too.
    for (const Structural::EssenceContainerData* container : storage->essenceContainerDataList())
        if (dynamic_cast<const Structural::ANCPacketsDescriptor*>(FindDataEssenceDescriptor(container)))
            return true;
    return false;
}

// The duration of the clip in edit units: the sequence's, or its first source
// clip's when it has one.
std::optional<std::int64_t> SequenceDuration(const Structural::Sequence* sequence)
{
    std::optional<std::int64_t> duration = Optional(sequence->duration());
    for (const Structural::StructuralComponent* component : sequence->structuralComponents()) {
        // Only the first source clip counts, and the walk ends there even when that clip has no
        // duration; the sequence's own value then stands. A sequence of 250 whose first clip has
        // 240 gives 240.
        if (const auto* clip = dynamic_cast<const Structural::SourceClip*>(component)) {
            if (clip->duration())
                duration = *clip->duration();
            break;
        }
    }
    return duration;
}

J2KSubDescriptorFields ReadJ2KSubDescriptorFields(const Structural::JPEG2000PictureSubDescriptor& sub)
{
    J2KSubDescriptorFields fields;
    fields.mRsiz = Optional(sub.Rsiz());
    // A sub-descriptor without component sizing still yields a record, with no components added.
    if (const auto* sizing = sub.pictureComponentSizing())
        for (const MXF::SDK::Metadata::J2KComponentSizing& c : *sizing)
            fields.mComponents.push_back({c.ssiz, c.xrsiz, c.yrsiz});
    return fields;
}

}  // namespace

std::optional<J2KSubDescriptorFields> FindJ2KSubDescriptor(const Structural::GenericPictureEssenceDescriptor& d,
                                                           const MXF::SDK::Metadata::PartitionMetadata* metadata)
{
    // A sub-descriptor the library cannot read is as good as none.
    try {
        // Both searches share one try block: when a linked sub-descriptor throws, the search of
        // the metadata is skipped as well and a half-read record is dropped.
        for (const Structural::SubDescriptor* sub : d.subDescriptors())
            if (const auto* j2k = dynamic_cast<const Structural::JPEG2000PictureSubDescriptor*>(sub))
                return ReadJ2KSubDescriptorFields(*j2k);
        if (metadata)
            for (const auto* set : metadata->find(Structural::StructuralMetadataKeys::jpeg2000PictureSubDescriptor))
                if (const auto* j2k = dynamic_cast<const Structural::JPEG2000PictureSubDescriptor*>(set))
                    return ReadJ2KSubDescriptorFields(*j2k);
    } catch (const MXF::SDK::Exceptions::BaseException&) {
    }
    return std::nullopt;
}

PictureFields ReadPictureFields(const Structural::GenericPictureEssenceDescriptor& d)
{
    PictureFields p;
    p.mSampleRate = Optional(d.sampleRate());
    p.mContainerDuration = Optional(d.containerDuration());
    p.mFrameLayout = Optional(d.frameLayout());
    p.mStoredWidth = Optional(d.storedWidth());
    p.mStoredHeight = Optional(d.storedHeight());
    p.mDisplayWidth = Optional(d.displayWidth());
    p.mDisplayHeight = Optional(d.displayHeight());
    p.mSampledHeight = Optional(d.sampledHeight());
    p.mAspectRatio = Optional(d.aspectRatio());
    p.mFieldDominance = Optional(d.fieldDominance());
    p.mSignalStandard = Optional(d.signalStandard());
    // The type tests are independent rather than an else chain, so a descriptor that is of several
    // of these types fills each matching group. The flags tell an absent property from one the
    // type does not have.
    if (const auto* cdci = dynamic_cast<const Structural::CDCIEssenceDescriptor*>(&d)) {
        p.mIsCDCI = true;
        p.mHorizontalSubsampling = Optional(cdci->horizontalSubsampling());
        p.mVerticalSubsampling = Optional(cdci->verticalSubsampling());
        p.mComponentDepth = Optional(cdci->componentDepth());
    }
    if (const auto* mpeg = dynamic_cast<const Structural::MPEG2VideoDescriptor*>(&d)) {
        p.mIsMPEG2Video = true;
        p.mBitRate = Optional(mpeg->bitRate());
        p.mCodedContentType = Optional(mpeg->codedContentType());
    }
    p.mEssenceContainer = Optional(d.essenceContainer());
    if (const auto* rgba = dynamic_cast<const Structural::RGBAEssenceDescriptor*>(&d)) {
        p.mIsRGBA = true;
        p.mComponentMaxRef = Optional(rgba->componentMaxRef());
        p.mComponentMinRef = Optional(rgba->componentMinRef());
        // The layout is assigned only when the descriptor has one; the entries keep the order of
        // the file.
        if (const std::vector<MXF::SDK::Metadata::RGBALayoutItem>* layout = rgba->pixelLayout()) {
            std::vector<PixelLayoutEntry> entries;
            for (const MXF::SDK::Metadata::RGBALayoutItem& item : *layout)
                entries.push_back({item.code, item.depth});
            p.mPixelLayout = std::move(entries);
        }
    }
    return p;
}

void SelectEssenceDescriptor(const std::vector<EssenceDescriptor::Pointer>& prototypes,
                             EssenceDescriptor::Pointer& selected, const PartitionMetadataPtr& headerMetadata,
                             ImageInfoRecord imageInfo, std::uint32_t& bodySID, IEssenceDescriptorSupport* support)
{
    // Cleared first, so each early return below, and an exception, leaves the caller with an empty
    // pointer instead of an earlier choice.
    selected.reset();
    EssenceDescriptorInfo info;
    info.mHeaderMetadata = headerMetadata;
    const Structural::Preface* preface = headerMetadata ? Structural::findPreface(headerMetadata.get()) : nullptr;
    if (!preface)
        return;
    info.mPreface = preface;
    if (const Structural::Identification* identification = preface->identification(0)) {
        info.mCompanyName = Text(identification->companyName());
        info.mProductName = Text(identification->productName());
        info.mVersionString = Text(identification->versionString());
    }
    if (const MXF::SDK::Types::UniversalLabel* pattern = preface->operationalPattern()) {
        info.mOperationalPattern = LabelText(*pattern);
        info.mOperationalPatternKind = GetOperationalPatternKind(info.mOperationalPattern);
    }

    // The record is local, so what was gathered above is lost when one of the following links is
    // missing.
    const Structural::EssenceContainerData* container = MXFUtils::FirstEssenceContainerData(preface);
    if (!container)
        return;
    const auto* sourcePackage = dynamic_cast<const Structural::SourcePackage*>(container->linkedPackage());
    if (!sourcePackage)
        return;
    info.mEssenceContainerData = container;
    info.mLinkedPackage = sourcePackage;
    info.mSourcePackage = sourcePackage;

    const Structural::MaterialPackage* materialPackage = MXFUtils::GetPrimaryMaterialPackage(preface);
    // Set before the track and picture checks, so the caller gets the BodySID even when no
    // descriptor is chosen; a missing one gives 0. On the returns above, bodySID keeps the value
    // it came in with.
    bodySID = container->bodySID() ? *container->bodySID() : 0;

    const std::int32_t kind = MXFUtils::ClassifyEssence(headerMetadata);
    // The same kind is used for the source package here and for the material package below, so
    // origin and duration describe the same sort of track.
    const Structural::TimelineTrack* sourceTrack = MXFUtils::FindTrackOfKind(sourcePackage, kind);
    if (!sourceTrack)
        return;
    const Structural::GenericPictureEssenceDescriptor* picture = MXFUtils::HasPictureDescriptor(headerMetadata);
    // The picture coding is required because it is dereferenced below and is the label offered to
    // the prototypes.
    if (!picture || !picture->pictureEssenceCoding())
        return;
    info.mPictureDescriptor = picture;
    info.mPictureCoding = *picture->pictureEssenceCoding();
    info.mPicture = ReadPictureFields(*picture);
    info.mPicture.mJ2KSubDescriptor = FindJ2KSubDescriptor(*picture, headerMetadata.get());
    if (const Structural::GenericSoundEssenceDescriptor* sound = FindSoundEssenceDescriptor(container, 0, true))
        info.mSoundEssenceContainer = Optional(sound->essenceContainer());
    info.mHasAncDataDescriptor = HasAncDataDescriptor(preface);

    EssenceTrackTiming timing;
    // The origin comes from the source package's track even when the material package's track
    // supplies the duration below.
    timing.mOrigin = Optional(sourceTrack->origin());
    const Structural::TimelineTrack* timedTrack =
        materialPackage ? MXFUtils::FindTrackOfKind(materialPackage, kind) : nullptr;
    // sourceTrack is known to be non-null here, so timedTrack can be used without a further check.
    if (!timedTrack)
        timedTrack = sourceTrack;
    info.mTrack = timedTrack;
    // Without a sequence, mHasSequence is not set and the duration stays absent.
    if (const Structural::Sequence* sequence = timedTrack->sequence()) {
        info.mSequence = sequence;
        timing.mHasSequence = true;
        timing.mDuration = SequenceDuration(sequence);
    }
    selected = ChooseEssenceDescriptor(prototypes, info, timing, imageInfo, support);
}

}  // namespace Vexilo
