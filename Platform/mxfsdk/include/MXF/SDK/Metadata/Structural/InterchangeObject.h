#pragma once
#include "MXF/SDK/Export.h"
#include "MXF/SDK/Metadata/MetadataSet.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {

// Getters answer null (or an empty list) for a property the set does not carry.
class MXFSDK_API InterchangeObject : public MetadataSet {
public:
    using MetadataSet::MetadataSet;
    ~InterchangeObject() override;
    const Types::UUID* generationUID() const;
};

}  // namespace Structural
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
