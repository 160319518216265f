#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "MXF/SDK/Types/UniversalLabel.h"
#include "essence/PictureFields.h"
#include "file/mxf/MXFHelpers.h"

namespace Vexilo {

// The header-metadata view of one file that the selection hands to every
// descriptor it creates; each descriptor keeps its own copy. The set pointers
// point into the header metadata, which the first field keeps alive.
struct EssenceDescriptorInfo {
    PartitionMetadataPtr mHeaderMetadata;
    const MXF::SDK::Metadata::Structural::Preface* mPreface = nullptr;
    const MXF::SDK::Metadata::Structural::EssenceContainerData* mEssenceContainerData = nullptr;
    const MXF::SDK::Metadata::Structural::GenericPackage* mLinkedPackage = nullptr;
    const MXF::SDK::Metadata::Structural::SourcePackage* mSourcePackage = nullptr;
    const MXF::SDK::Metadata::Structural::GenericPictureEssenceDescriptor* mPictureDescriptor = nullptr;
    MXF::SDK::Types::UniversalLabel mPictureCoding;
    // Working values of the selection; no analysis reads them.
    const MXF::SDK::Metadata::Structural::TimelineTrack* mTrack = nullptr;
    const MXF::SDK::Metadata::Structural::Sequence* mSequence = nullptr;

    std::u16string mCompanyName;
    std::u16string mProductName;
    std::u16string mVersionString;
    std::u16string mOperationalPattern;   // dotted label text, empty when none
    std::uint32_t mOperationalPatternKind = 0;  // 1 OP-Atom, 2 OP1a family, 3 OP1b family, 4 proxy, 0 other

    // What the analyses read of the header metadata, taken once when the record
    // is built so that every descriptor sees the same values.
    PictureFields mPicture;
    // EssenceContainer of the source package's sound descriptor, when it has one.
    std::optional<MXF::SDK::Types::UniversalLabel> mSoundEssenceContainer;
    // Some essence container's package has an ANC packets data descriptor.
    bool mHasAncDataDescriptor = false;
};

}  // namespace Vexilo
