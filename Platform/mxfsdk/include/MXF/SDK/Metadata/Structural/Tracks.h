#pragma once
#include "MXF/SDK/Metadata/Structural/InterchangeObject.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {

class Sequence;
class StructuralComponent;

class MXFSDK_API GenericTrack : public InterchangeObject {
public:
    using InterchangeObject::InterchangeObject;
    ~GenericTrack() override;

    const std::uint32_t* trackID() const;
    const std::uint32_t* trackNumber() const;
    const Types::UTF16String* trackName() const;
    // The track's Sequence; null when the track refers to another kind of component
    // (see segment()) or to nothing loaded.
    Sequence* sequence() const;
    // Whatever component the track refers to.
    StructuralComponent* segment() const;
};

class MXFSDK_API StaticTrack : public GenericTrack {
public:
    using GenericTrack::GenericTrack;
    ~StaticTrack() override;
};

class MXFSDK_API TimelineTrack : public GenericTrack {
public:
    using GenericTrack::GenericTrack;
    ~TimelineTrack() override;
    const Types::Rational* editRate() const;
    const std::int64_t* origin() const;
};

class MXFSDK_API EventTrack : public GenericTrack {
public:
    using GenericTrack::GenericTrack;
    ~EventTrack() override;
    const Types::Rational* eventEditRate() const;
    const std::int64_t* eventOrigin() const;
};

}  // namespace Structural
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
