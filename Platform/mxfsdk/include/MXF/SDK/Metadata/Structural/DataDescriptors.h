/*
 * Typed read access to the file descriptors of data essence. GenericDataEssenceDescriptor holds
 * the one getter, and the two classes derived from it add none, so their type alone tells
 * ancillary packets from VBI.
 */
#pragma once
#include "MXF/SDK/Metadata/Structural/Descriptors.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {

class MXFSDK_API GenericDataEssenceDescriptor : public FileDescriptor {
public:
    using FileDescriptor::FileDescriptor;
    ~GenericDataEssenceDescriptor() override;
    const Types::UniversalLabel* dataEssenceCoding() const;
};

// Ancillary data packets (SMPTE 436M).
class MXFSDK_API ANCPacketsDescriptor : public GenericDataEssenceDescriptor {
public:
    using GenericDataEssenceDescriptor::GenericDataEssenceDescriptor;
    ~ANCPacketsDescriptor() override;
};

// A sibling of ANCPacketsDescriptor, so a dynamic_cast from one to the other gives null.
class MXFSDK_API VBIDataDescriptor : public GenericDataEssenceDescriptor {
public:
    using GenericDataEssenceDescriptor::GenericDataEssenceDescriptor;
    ~VBIDataDescriptor() override;
};

}  // namespace Structural
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
