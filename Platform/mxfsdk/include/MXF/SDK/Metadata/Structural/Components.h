#pragma once
#include <vector>

#include "MXF/SDK/Metadata/Structural/InterchangeObject.h"
#include "MXF/SDK/Utils/TimeCode.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {

class MXFSDK_API StructuralComponent : public InterchangeObject {
public:
    using InterchangeObject::InterchangeObject;
    ~StructuralComponent() override;
    const Types::UniversalLabel* dataDefinition() const;
    // -1 when the writer did not know the length yet.
    const std::int64_t* duration() const;
};

class MXFSDK_API Sequence : public StructuralComponent {
public:
    using StructuralComponent::StructuralComponent;
    ~Sequence() override;
    // Components in order; fillers and other components that are not loaded are
    // left out.
    std::vector<StructuralComponent*> structuralComponents() const;
    std::size_t structuralComponentCount() const { return structuralComponents().size(); }
    StructuralComponent* structuralComponent(std::size_t index) const;
};

class MXFSDK_API SourceClip : public StructuralComponent {
public:
    using StructuralComponent::StructuralComponent;
    ~SourceClip() override;
    const std::int64_t* startPosition() const;
    const Types::UMID32* sourcePackageUID() const;
    const std::uint32_t* sourceTrackID() const;
};

class MXFSDK_API TimecodeComponent : public StructuralComponent {
public:
    using StructuralComponent::StructuralComponent;
    ~TimecodeComponent() override;
    const std::int64_t* startTimecode() const;
    const std::uint16_t* roundedTimecodeBase() const;
    const bool* dropFrame() const;
    // The start as a time code; false when base or start is absent.
    bool timeCode(Utils::TimeCode& out) const;
};

class MXFSDK_API Filler : public StructuralComponent {
public:
    using StructuralComponent::StructuralComponent;
    ~Filler() override;
};

class MXFSDK_API DMSegment : public StructuralComponent {
public:
    using StructuralComponent::StructuralComponent;
    ~DMSegment() override;
    const std::int64_t* eventStartPosition() const;
    const Types::UTF16String* eventComment() const;
    const std::vector<std::uint32_t>* trackIDs() const;
    // The referred framework when it is loaded (frameworks normally are not).
    MetadataSet* dmFramework() const;
};

class MXFSDK_API DMSourceClip : public SourceClip {
public:
    using SourceClip::SourceClip;
    ~DMSourceClip() override;
    const std::vector<std::uint32_t>* dmSourceClipTrackIDs() const;
};

// Descriptive metadata sets that the library keeps as generic sets.
class MXFSDK_API DMFramework : public InterchangeObject {
public:
    using InterchangeObject::InterchangeObject;
    ~DMFramework() override;
};

class MXFSDK_API TaggedValue : public InterchangeObject {
public:
    using InterchangeObject::InterchangeObject;
    ~TaggedValue() override;
    const Types::UTF16String* name() const;
    // The value as stored (an indirect value: type UL and bytes).
    const std::vector<std::uint8_t>* valueBytes() const;
};

}  // namespace Structural
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
