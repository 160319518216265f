#pragma once
#include <vector>

#include "MXF/SDK/Metadata/Structural/InterchangeObject.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {

class GenericTrack;
class GenericDescriptor;

class MXFSDK_API GenericPackage : public InterchangeObject {
public:
    using InterchangeObject::InterchangeObject;
    ~GenericPackage() override;

    const Types::UMID32* packageUID() const;
    const Types::UTF16String* name() const;
    const Types::TimeStamp* packageCreationDate() const;
    const Types::TimeStamp* packageModifiedDate() const;
    // Tracks in file order.
    std::vector<GenericTrack*> tracks() const;
    std::size_t trackCount() const { return tracks().size(); }
    GenericTrack* track(std::size_t index) const;
    // Removes the reference at `index` of the Tracks array (file order, unresolved
    // references included).
    bool removeTrack(std::size_t index);
};

class MXFSDK_API MaterialPackage : public GenericPackage {
public:
    using GenericPackage::GenericPackage;
    ~MaterialPackage() override;
};

class MXFSDK_API SourcePackage : public GenericPackage {
public:
    using GenericPackage::GenericPackage;
    ~SourcePackage() override;
    GenericDescriptor* descriptor() const;
};

}  // namespace Structural
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
