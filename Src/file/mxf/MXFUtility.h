#pragma once
#include <cstdint>
#include <string>

#include "MXF/SDK/Types/Rational.h"
#include "MXF/SDK/Types/UMID32.h"
#include "file/mxf/MXFHelpers.h"

// Queries over the header metadata of one file. Results are pointers into the
// header metadata, valid while the caller keeps it; null (or 0, or false) for
// whatever the metadata lacks. A track counts only when it is present and has
// a sequence; its data definition is that of the sequence. Data definitions are
// compared without their registry version byte.
namespace MXFUtils {

namespace Structural = MXF::SDK::Metadata::Structural;
using Vexilo::PartitionMetadataPtr;

// Packages and containers.
Structural::EssenceContainerData* FirstEssenceContainerData(const Structural::Preface* preface);
// The Preface's primary package when it is a material package, else the first
// material package of the content storage.
Structural::MaterialPackage* GetPrimaryMaterialPackage(const Structural::Preface* preface);
// The same for source packages.
Structural::SourcePackage* GetPrimarySourcePackage(const Structural::Preface* preface);
Structural::SourcePackage* GetLastSourcePackage(const Structural::ContentStorage* storage);

// Descriptors and the essence class of a file.
// The first picture descriptor of any source package (itself, or the first
// picture sub-descriptor of a multiple descriptor).
Structural::GenericPictureEssenceDescriptor* HasPictureDescriptor(PartitionMetadataPtr metadata);
// The sound descriptor of the first container's source package, as
// Vexilo::FindSoundEssenceDescriptor chooses it.
Structural::GenericSoundEssenceDescriptor* HasSoundDescriptor(PartitionMetadataPtr metadata, std::uint32_t trackID,
                                                              bool any);
// Vexilo::kEssencePictureOnly, kEssenceSoundOnly or kEssenceMixed.
std::int32_t ClassifyEssence(PartitionMetadataPtr metadata);
Structural::AES3AudioEssenceDescriptor* FindAES3Descriptor(PartitionMetadataPtr metadata);
Structural::CDCIEssenceDescriptor* FindCDCIDescriptor(PartitionMetadataPtr metadata);
bool IsDisplayHeight1080(const Structural::GenericPictureEssenceDescriptor* descriptor);
bool IsFieldBased(const Structural::GenericPictureEssenceDescriptor* descriptor);

// Tracks of a package; the first match in track order wins.
Structural::TimelineTrack* FindDataTrack(const Structural::GenericPackage* package);
bool HasDataTrack(const Structural::GenericPackage* package);
// Kind kEssenceMixed (0): picture, legacy picture included; kEssencePictureOnly
// (1): the first essence track; kEssenceSoundTrack (3): SMPTE picture only; any
// other kind: none.
Structural::TimelineTrack* FindTrackOfKind(const Structural::GenericPackage* package, std::int32_t kind);
bool HasTrackOfKind(const Structural::GenericPackage* package, std::int32_t kind);
// The INDEX-th track of a kind: kEssenceMixed counts the sound tracks (SMPTE or
// legacy sound, or a track at a sound rate of 12000/1 or more),
// kEssenceSoundOnly the essence tracks; kEssenceSoundTrack gives the first SMPTE
// sound track whatever the index; any other kind gives none.
Structural::TimelineTrack* FindEssenceTrackOfPackage(const Structural::GenericPackage* package, std::uint32_t index,
                                                     std::int32_t kind);
bool HasEssenceTrackOfKind(const Structural::GenericPackage* package, std::int32_t kind);
Structural::TimelineTrack* FindPictureOrSoundTrack(const Structural::GenericPackage* package);
Structural::TimelineTrack* FindTimelineTrackByID(const Structural::GenericPackage* package, std::uint32_t trackID);
// The source package UMID of the track's first component when that is a source clip.
const MXF::SDK::Types::UMID32* GetTrackSourcePackageUID(const Structural::GenericTrack* track);
// Removes the first track whose data definition is the inactive 12M timecode.
bool RemoveInactiveTimecodeTrack(Structural::GenericPackage* package);
// The BodySID of the first essence container data, 0 when there is none.
std::uint32_t GetFirstBodySID(PartitionMetadataPtr metadata);

// Positions, timecode and audio.
// The start position of the first source clip that begins a timeline track of
// the first container's source package; EDIT_RATE gets that track's edit rate.
const std::int64_t* GetSourceClipStartPosition(PartitionMetadataPtr metadata,
                                               const MXF::SDK::Types::Rational** editRate);
// The first timecode component of the primary material package, else of the
// primary source package, else of any package in order. EDIT_RATE gets its
// track's edit rate when the track is a timeline track.
Structural::TimecodeComponent* FindTimecodeComponent(PartitionMetadataPtr metadata,
                                                     MXF::SDK::Types::Rational* editRate);
// Bits per second of the first container's sound: the sum over its sound
// descriptors of channels x sampling rate x quantization bits. Reached with
// 64-bit arithmetic and held at the largest 32-bit value should a file's
// numbers go beyond it.
std::uint32_t GetAudioBitRate(PartitionMetadataPtr metadata);

// Identifiers.
// The UMID of the primary material package; a new basic UMID when there is none.
MXF::SDK::Types::UMID32 GetMaterialPackageUMID(PartitionMetadataPtr metadata);
// The UMID's text without full stops, in upper case.
std::u16string UMIDToText(const MXF::SDK::Types::UMID32& umid);

}  // namespace MXFUtils
