/*
 * Reads the header metadata of an MXF partition into memory and answers questions about it.
 * ReadPartitionMetadata walks the partition's KLVs through the reader's own source, starts a
 * metadata object at a primer pack and loads into it the sets that IsKeptStructuralSet lets
 * through. The finders below then go from the Preface to an essence container, its linked source
 * package and that package's descriptor or tracks, passing null along when a link is missing. They
 * return plain pointers, which take no share in the metadata, so a caller keeps its own
 * PartitionMetadataPtr for as long as it uses them.
 */
#include "file/mxf/MXFHelpers.h"

#include <memory>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/Packs/PrimerPack.h"
#include "MXF/SDK/Types/LabelMatch.h"
#include "file/mxf/MXFUtility.h"
#include "host/services/TraceLine.h"

namespace Vexilo {

using MXF::SDK::Types::UniversalLabel;
namespace Keys = Structural::StructuralMetadataKeys;

const std::vector<const UniversalLabel*>& KeptStructuralSetKeys()
{
    // Built once, on the first call, and then shared; the entries point at the library's key
    // constants and own nothing. The private camera set is not listed because
    // ReadPartitionMetadata tests for it before it asks about this list.
    static const std::vector<const UniversalLabel*> kKeys = {
        &Keys::preface,
        &Keys::identification,
        &Keys::contentStorage,
        &Keys::essenceContainerData,
        &Keys::materialPackage,
        &Keys::sourcePackage,
        &Keys::timelineTrack,
        &Keys::eventTrack,
        &Keys::staticTrack,
        &Keys::sequence,
        &Keys::sourceClip,
        &Keys::timecodeComponent,
        &Keys::dmSegment,
        &Keys::dmSourceClip,
        &Keys::fileDescriptor,
        &Keys::genericPictureEssenceDescriptor,
        &Keys::cdciEssenceDescriptor,
        &Keys::rgbaEssenceDescriptor,
        &Keys::genericSoundEssenceDescriptor,
        &Keys::genericDataEssenceDescriptor,
        &Keys::multipleDescriptor,
        &Keys::networkLocator,
        &Keys::textLocator,
        &Keys::mpeg2VideoDescriptor,
        &Keys::waveAudioDescriptor,
        &Keys::aes3AudioEssenceDescriptor,
        &Keys::wavePhysicalDescriptor,
        &Keys::unknownChunk,
        &Keys::jpeg2000PictureSubDescriptor,
        &Keys::ancPacketsDescriptor,
        &Keys::vbiDataDescriptor,
    };
    return kKeys;
}

bool IsKeptStructuralSet(const UniversalLabel& key)
{
    // A linear search is enough here, as it runs once per metadata set and not per frame of
    // essence. A set whose key matches nothing in the list is read past by the caller.
    for (const UniversalLabel* kept : KeptStructuralSetKeys()) {
        if (MXF::SDK::Types::matches(key, *kept))
            return true;
    }
    return false;
}

namespace {

// The standard dictionary as the library holds it. The header metadata keeps it
// for its whole life, which may outlast the process-wide dictionary slots (they
// are emptied at shutdown while the shared tables still hold metadata), so it is
// taken in the library's own counted form. It has the same definitions as the
// kind-0 dictionary file.
MXF::SDK::Templates::SharedPtr<MXF::SDK::MetaMetadata::Dictionary> StandardDictionary()
{
    return MXF::SDK::Metadata::Builtin::standardDictionary();
}

// The cameras' private set is larger than any structural set; it is kept whole
// up to its own limit, and one larger than that is left out.
void LoadPrivateCameraSet(MXF::SDK::Metadata::PartitionMetadata& metadata, MXF::SDK::KLV::Packet& packet,
                          MXF::SDK::KLV::Reader& klv)
{
    // The length is known from the KLV header, so an oversized set is turned away before its value
    // is read again. The limit itself is still accepted: 1048576 bytes pass, 1048577 do not.
    if (packet.length() > kPrivateCameraSetMemoryLimit) {
        VEXILO_TRACE(kTraceVexilo, 4) << "The private camera set of " << packet.length() << " bytes at offset "
                                      << packet.keyAbsoluteOffset() << " is larger than "
                                      << kPrivateCameraSetMemoryLimit << " bytes and is left out" << TraceEnd;
        return;
    }
    // The walk read this packet with kMetadataSetMemoryLimit, so up to 262144 bytes it can be
    // loaded as it is. A set of 300000 bytes is over that and goes on to the second read below.
    if (packet.length() <= kMetadataSetMemoryLimit) {
        metadata.load(packet);
        return;
    }
    // The same KLV, allowed to hold its whole value; the source is put back
    // where the walk's own packet left it, at the start of its value.
    std::unique_ptr<MXF::SDK::KLV::Packet> whole = klv.readKLVAt(packet.keyAbsoluteOffset(), kPrivateCameraSetMemoryLimit);
    // Without a second packet the set is left out and the walk goes on.
    if (whole)
        metadata.load(*whole);
    // The walk's packet still has to skip its own value, and it counts from the value's start.
    // Without this seek the skip would begin where the second read stopped and the next key would
    // be looked for in the wrong place.
    klv.source().seek(packet.valueAbsoluteOffset());
}

}  // namespace

PartitionMetadataPtr ReadPartitionMetadata(const MXF::SDK::MXFIO::Partition* partition, MXF::SDK::MXFIO::Reader& reader,
                                           bool keepPrivateSet)
{
    using MXF::SDK::Metadata::PartitionDictionary;
    using MXF::SDK::Metadata::PartitionMetadata;

    PartitionMetadataPtr metadata;
    // An empty pointer is the answer here and also when no primer pack turns up, so callers test
    // the result before using it.
    if (!partition)
        return metadata;

    MXF::SDK::DataIO::RandomAccessDataSource& source = reader.source();
    // The source is shared with the reader, so its position is changed for whoever uses it next.
    source.seek(partition->partitionAbsoluteOffset());
    // The walk stops where the index table area starts. Only the start of a KLV is compared with
    // this offset.
    const std::uint64_t end = partition->indexTableAbsoluteOffset();
    MXF::SDK::KLV::Reader& klv = reader.klvReader();

    while (!source.endOfStream() && source.absoluteOffset() < end) {
        // Kept so that the end of the loop can tell whether this round moved the source forward.
        const std::uint64_t before = source.absoluteOffset();
        std::unique_ptr<MXF::SDK::KLV::Packet> packet;
        try {
            std::uint64_t consumed = 0;
            // The limit bounds what one packet holds in memory, whatever length the file claims
            // for it.
            packet = klv.nextKLV(consumed, kMetadataSetMemoryLimit);
        } catch (const MXF::SDK::Exceptions::NotEnoughData&) {
            // The file ends inside this KLV: nothing further can be read.
            break;
        } catch (const MXF::SDK::Exceptions::InvalidFormat&) {
            // No KLV here: what was read so far is the metadata.
            break;
        }
        if (!packet)
            break;

        const UniversalLabel& key = packet->key();
        try {
            // A set is loaded only into metadata begun by a primer pack, and only
            // when it fits the memory allowed for one set.
            const bool loadable = metadata && packet->length() <= kMetadataSetMemoryLimit;
            // Tested ahead of the general metadata set branch, so that this key gets its own size
            // limit and, without keepPrivateSet, is dropped here and not offered to the structural
            // list.
            if (MXF::SDK::Types::matches(key, Keys::privateCameraSet)) {
                if (metadata && keepPrivateSet)
                    LoadPrivateCameraSet(*metadata, *packet, klv);
            } else if (MXF::SDK::KLV::isMetadataSet(key)) {
                // A set that comes before the first primer pack is passed over, because loadable
                // is false while there is no metadata.
                if (loadable && IsKeptStructuralSet(key))
                    metadata->load(*packet);
            } else if (MXF::SDK::Packs::isPrimerPack(key)) {
                // The dictionary takes over the primer pack, which serves the sets that follow it.
                // Replacing the pointer drops this function's hold on metadata begun by an earlier
                // primer pack, with the sets loaded into it.
                auto primer = std::make_unique<MXF::SDK::Packs::PrimerPack>(*packet);
                const PartitionDictionary dictionary(StandardDictionary(), std::move(primer));
                metadata = PartitionMetadataPtr(new PartitionMetadata(dictionary));
            }
        } catch (const MXF::SDK::Exceptions::NotEnoughData&) {
            // The set is cut short; it is left out.
        }
        // Done for every packet, loaded or not, so that the source stands at the next key. KLVs
        // that match no branch above are passed over by this line alone.
        packet->value().skipRemaining();
        // A round that did not move the source forward would repeat for ever on the same bytes, so
        // it ends the walk with what has been loaded.
        if (source.absoluteOffset() <= before)
            break;
    }
    return metadata;
}

Structural::EssenceContainerData* GetEssenceContainerData(std::uint32_t index, const Structural::Preface* preface)
{
    const Structural::ContentStorage* storage = preface ? preface->contentStorage() : nullptr;
    // The index counts from zero, so with two containers 0 and 1 are valid and 2 gives null. An
    // empty storage gives null even for index 0.
    if (!storage || index >= storage->essenceContainerDataCount())
        return nullptr;
    return storage->essenceContainerData(index);
}

Structural::SourcePackage* GetLinkedSourcePackage(const Structural::EssenceContainerData* container)
{
    if (!container)
        return nullptr;
    // The linked package is held by its general type; the cast gives null both for no package and
    // for one that is not a source package.
    return dynamic_cast<Structural::SourcePackage*>(container->linkedPackage());
}

namespace {

template <class Descriptor>
Descriptor* FindDescriptorOfClass(const Structural::EssenceContainerData* container)
{
    const Structural::SourcePackage* package = GetLinkedSourcePackage(container);
    // A missing package is handed on as a null descriptor, for which DescriptorOfClass returns
    // null because a dynamic_cast of null is null.
    return DescriptorOfClass<Descriptor>(package ? package->descriptor() : nullptr);
}

}  // namespace

Structural::GenericPictureEssenceDescriptor* FindPictureEssenceDescriptor(
    const Structural::EssenceContainerData* container)
{
    return FindDescriptorOfClass<Structural::GenericPictureEssenceDescriptor>(container);
}

Structural::GenericDataEssenceDescriptor* FindDataEssenceDescriptor(const Structural::EssenceContainerData* container)
{
    return FindDescriptorOfClass<Structural::GenericDataEssenceDescriptor>(container);
}

Structural::GenericSoundEssenceDescriptor* FindSoundEssenceDescriptor(const Structural::GenericDescriptor* descriptor,
                                                                       std::uint32_t trackID, bool any)
{
    // A multiple descriptor is searched one level deep. A sound sub-descriptor without a linked
    // track ID can be found only with ANY.
    if (const auto* multiple = dynamic_cast<const Structural::MultipleDescriptor*>(descriptor)) {
        for (Structural::FileDescriptor* sub : multiple->fileDescriptors()) {
            auto* sound = dynamic_cast<Structural::GenericSoundEssenceDescriptor*>(sub);
            if (!sound)
                continue;
            const std::uint32_t* linked = sound->linkedTrackID();
            if (any || (linked && *linked == trackID))
                return sound;
        }
        return nullptr;
    }
    // A single descriptor is returned whatever trackID and any say, as there is nothing to choose
    // between. The const_cast only gives the result the non-const type the other finders return;
    // the descriptor is not changed here.
    return const_cast<Structural::GenericSoundEssenceDescriptor*>(
        dynamic_cast<const Structural::GenericSoundEssenceDescriptor*>(descriptor));
}

Structural::GenericSoundEssenceDescriptor* FindSoundEssenceDescriptor(
    const Structural::EssenceContainerData* container, std::uint32_t trackID, bool any)
{
    const Structural::SourcePackage* package = GetLinkedSourcePackage(container);
    return package ? FindSoundEssenceDescriptor(package->descriptor(), trackID, any) : nullptr;
}

std::int32_t ClassifyEssenceContainer(const Structural::EssenceContainerData* container)
{
    // A null container finds neither kind and so comes out as kEssenceMixed, the same answer as
    // for a container with both.
    const bool picture = FindPictureEssenceDescriptor(container) != nullptr;
    const bool sound = FindSoundEssenceDescriptor(container, 0, true) != nullptr;
    if (picture && !sound)
        return kEssencePictureOnly;
    if (sound && !picture)
        return kEssenceSoundOnly;
    return kEssenceMixed;
}

Structural::TimelineTrack* FindEssenceTrack(std::uint32_t index, const Structural::EssenceContainerData* container,
                                            std::int32_t kind)
{
    return MXFUtils::FindEssenceTrackOfPackage(GetLinkedSourcePackage(container), index, kind);
}

namespace {

std::u16string UMIDText(const MXF::SDK::Types::UMID32& umid)
{
    // Each character is widened by itself, which is right for the plain ASCII of the text form.
    // Unlike MXFUtils::UMIDToText, this keeps dots and letter case as the library wrote them.
    const std::string text = umid.toString(0);
    return std::u16string(text.begin(), text.end());
}

}  // namespace

std::u16string GetLinkedPackageUID(const Structural::EssenceContainerData* container)
{
    const Structural::GenericPackage* package = container ? container->linkedPackage() : nullptr;
    const MXF::SDK::Types::UMID32* uid = package ? package->packageUID() : nullptr;
    return uid ? UMIDText(*uid) : std::u16string();
}

std::vector<std::u16string> GetSourceClipIDs(const Structural::Preface* preface)
{
    std::vector<std::u16string> ids;
    const Structural::MaterialPackage* package = MXFUtils::GetPrimaryMaterialPackage(preface);
    if (!package)
        return ids;
    for (const Structural::GenericTrack* track : package->tracks()) {
        const Structural::Sequence* sequence = track ? track->sequence() : nullptr;
        if (!sequence || !dynamic_cast<const Structural::TimelineTrack*>(track))
            continue;
        for (const Structural::StructuralComponent* component : sequence->structuralComponents()) {
            const auto* clip = dynamic_cast<const Structural::SourceClip*>(component);
            // A clip without a package UID does not end the search; the next component of the same
            // track is tried. Tracks that name the same package each add an entry, so the list can
            // hold duplicates.
            if (clip && clip->sourcePackageUID()) {
                ids.push_back(UMIDText(*clip->sourcePackageUID()));
                break;
            }
        }
    }
    return ids;
}

bool ProbeEditRate(PartitionMetadataPtr metadata, std::int32_t& numerator, std::int32_t& denominator)
{
    constexpr std::int32_t kPictureRateLimit = 500;
    if (!metadata)
        return false;
    const Structural::MaterialPackage* package =
        MXFUtils::GetPrimaryMaterialPackage(Structural::findPreface(metadata.get()));
    if (!package)
        return false;
    for (const Structural::GenericTrack* track : package->tracks()) {
        const auto* timeline = dynamic_cast<const Structural::TimelineTrack*>(track);
        const MXF::SDK::Types::Rational* rate = timeline ? timeline->editRate() : nullptr;
        // The positive denominator is checked first because the division needs it. The division
        // drops the fraction: 24000/1001 gives 23 and is taken, while a sound track at 48000/1
        // gives 48000 and is passed over. The outputs are written only when a rate is found.
        if (rate && rate->denominator > 0 && rate->numerator / rate->denominator < kPictureRateLimit) {
            numerator = rate->numerator;
            denominator = rate->denominator;
            return true;
        }
    }
    return false;
}

}  // namespace Vexilo
