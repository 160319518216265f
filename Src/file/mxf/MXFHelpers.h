#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "MXF/SDK/MXFIO/Partition.h"
#include "MXF/SDK/MXFIO/Reader.h"
#include "MXF/SDK/Metadata/PartitionMetadata.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "MXF/SDK/Templates/SharedPtr.h"

namespace Vexilo {

using PartitionMetadataPtr =
    MXF::SDK::Templates::SharedPtr<MXF::SDK::Metadata::PartitionMetadata, MXF::SDK::Templates::LockedCounter>;

namespace Structural = MXF::SDK::Metadata::Structural;

// Essence kinds of a container or file, as the track finders take them.
enum EssenceKind : std::int32_t {
    kEssenceMixed = 0,      // picture and sound, or neither
    kEssencePictureOnly = 1,
    kEssenceSoundOnly = 2,
    kEssenceSoundTrack = 3, // the first SMPTE sound track, whatever the index
};

// The most a single header-metadata set may hold in memory while it is read.
constexpr std::uint64_t kMetadataSetMemoryLimit = 0x40000;
// The most the cameras' private set may hold; a larger one is left out.
constexpr std::uint64_t kPrivateCameraSetMemoryLimit = 0x100000;

// The header metadata of PARTITION as READER's source holds it: the structural
// sets the plug-in uses and, with KEEP_PRIVATE_SET, the cameras' private set,
// built on the partition's primer pack and the standard dictionary.
// Descriptive metadata, other sub-descriptors and dark sets are read past.
// Empty when the partition is null or holds no primer pack; a second primer
// pack starts the metadata afresh. Moves READER's source; the caller holds the
// lock of whatever owns it. A set that the file cuts short, or one larger than
// kMetadataSetMemoryLimit, is left out (the private set is kept whole up to
// kPrivateCameraSetMemoryLimit; a larger one is left out with a trace); other
// failures of the source or the format reach the caller.
PartitionMetadataPtr ReadPartitionMetadata(const MXF::SDK::MXFIO::Partition* partition,
                                           MXF::SDK::MXFIO::Reader& reader, bool keepPrivateSet = true);

// The set keys ReadPartitionMetadata keeps, in the order they are tested.
const std::vector<const MXF::SDK::Types::UniversalLabel*>& KeptStructuralSetKeys();
bool IsKeptStructuralSet(const MXF::SDK::Types::UniversalLabel& key);

// The INDEX-th essence container data of the Preface's content storage, or null.
Structural::EssenceContainerData* GetEssenceContainerData(std::uint32_t index, const Structural::Preface* preface);
// The source package a container links, or null.
Structural::SourcePackage* GetLinkedSourcePackage(const Structural::EssenceContainerData* container);

// DESCRIPTOR itself when it is of class Descriptor, else for a multiple
// descriptor its first sub-descriptor of that class. Null when there is none.
template <class Descriptor>
Descriptor* DescriptorOfClass(Structural::GenericDescriptor* descriptor)
{
    if (auto* multiple = dynamic_cast<Structural::MultipleDescriptor*>(descriptor)) {
        for (Structural::FileDescriptor* sub : multiple->fileDescriptors()) {
            if (auto* found = dynamic_cast<Descriptor*>(sub))
                return found;
        }
        return nullptr;
    }
    return dynamic_cast<Descriptor*>(descriptor);
}

// The descriptor of that class of the container's source package: the package's
// descriptor itself, or for a multiple descriptor its first sub-descriptor of
// that class. Null when there is none.
Structural::GenericPictureEssenceDescriptor* FindPictureEssenceDescriptor(
    const Structural::EssenceContainerData* container);
Structural::GenericDataEssenceDescriptor* FindDataEssenceDescriptor(const Structural::EssenceContainerData* container);
// For a multiple descriptor, the first sound sub-descriptor whose linked track is
// TRACK_ID (with ANY, the first sound sub-descriptor); for a single descriptor,
// the descriptor when it describes sound.
Structural::GenericSoundEssenceDescriptor* FindSoundEssenceDescriptor(
    const Structural::EssenceContainerData* container, std::uint32_t trackID, bool any);
Structural::GenericSoundEssenceDescriptor* FindSoundEssenceDescriptor(const Structural::GenericDescriptor* descriptor,
                                                                       std::uint32_t trackID, bool any);

// kEssencePictureOnly, kEssenceSoundOnly or kEssenceMixed from the descriptors.
std::int32_t ClassifyEssenceContainer(const Structural::EssenceContainerData* container);

// The INDEX-th timeline track of a kind of the container's source package (see
// MXFUtils::FindEssenceTrackOfPackage).
Structural::TimelineTrack* FindEssenceTrack(std::uint32_t index, const Structural::EssenceContainerData* container,
                                            std::int32_t kind);

// The linked package's UMID as text (the library's form), empty when missing.
std::u16string GetLinkedPackageUID(const Structural::EssenceContainerData* container);
// For each track of the primary material package, the source package UMID of
// its first source clip, as text; at most one per track.
std::vector<std::u16string> GetSourceClipIDs(const Structural::Preface* preface);

// The edit rate of the first timeline track of the primary material package
// that runs at a picture rate (below 500 per second).
bool ProbeEditRate(PartitionMetadataPtr metadata, std::int32_t& numerator, std::int32_t& denominator);

}  // namespace Vexilo
