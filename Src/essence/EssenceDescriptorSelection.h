#pragma once
#include <cstdint>
#include <vector>

#include "essence/EssenceDescriptor.h"
#include "file/mxf/MXFHelpers.h"

namespace Vexilo {

// The picture properties the analyses read, from the file's picture descriptor.
PictureFields ReadPictureFields(const MXF::SDK::Metadata::Structural::GenericPictureEssenceDescriptor& descriptor);
// The JPEG 2000 picture sub-descriptor of a picture descriptor: the first it
// links, else the first of METADATA (may be null); none when there is none or
// the library cannot read one.
std::optional<J2KSubDescriptorFields> FindJ2KSubDescriptor(
    const MXF::SDK::Metadata::Structural::GenericPictureEssenceDescriptor& descriptor,
    const MXF::SDK::Metadata::PartitionMetadata* metadata);

// Chooses the descriptor of a file's video: builds the header-metadata view,
// offers the picture-coding label to the prototypes in order and answers the
// first descriptor that accepts the file after analysing it, or an empty pointer
// (also when the file has no usable picture descriptor). bodySID receives the
// first essence container's BodySID. Exceptions of the analyses pass on.
void SelectEssenceDescriptor(const std::vector<EssenceDescriptor::Pointer>& prototypes,
                             EssenceDescriptor::Pointer& selected, const PartitionMetadataPtr& headerMetadata,
                             ImageInfoRecord imageInfo, std::uint32_t& bodySID, IEssenceDescriptorSupport* support);

}  // namespace Vexilo
