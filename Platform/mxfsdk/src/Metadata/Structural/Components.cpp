/*
 * Gives typed read access to the components a track is made of, such as sequences, clips and
 * timecode. The MXF_GETTER lines return a pointer to one property's value, or null when there is
 * none, and links to other sets are resolved through reference() and references(). timeCode() is
 * built on those getters and joins three properties into one value.
 */
#include "MXF/SDK/Metadata/Structural/Components.h"

#include "Metadata/Structural/Getter.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {

StructuralComponent::~StructuralComponent() = default;
MXF_GETTER(StructuralComponent, dataDefinition, StructuralComponent, DataDefinition)
MXF_GETTER(StructuralComponent, duration, StructuralComponent, Duration)

Sequence::~Sequence() = default;

std::vector<StructuralComponent*> Sequence::structuralComponents() const
{
    return references<StructuralComponent>(MXF_MODEL(Sequence, StructuralComponents));
}

// Null past the end. The list is rebuilt on each call, so a loop over all components should call
// structuralComponents() once and walk the result.
StructuralComponent* Sequence::structuralComponent(std::size_t index) const
{
    return ReferenceAt(structuralComponents(), index);
}

SourceClip::~SourceClip() = default;
MXF_GETTER(SourceClip, startPosition, SourceClip, StartPosition)
MXF_GETTER(SourceClip, sourcePackageUID, SourceClip, SourcePackageID)
MXF_GETTER(SourceClip, sourceTrackID, SourceClip, SourceTrackID)

TimecodeComponent::~TimecodeComponent() = default;
MXF_GETTER(TimecodeComponent, startTimecode, TimecodeComponent, StartTimecode)
MXF_GETTER(TimecodeComponent, roundedTimecodeBase, TimecodeComponent, RoundedTimecodeBase)
MXF_GETTER(TimecodeComponent, dropFrame, TimecodeComponent, DropFrame)

bool TimecodeComponent::timeCode(Utils::TimeCode& out) const
{
    // Base and start are both needed; if either is absent, out keeps its old value and the result
    // is false.
    const auto* base = roundedTimecodeBase();
    const auto* start = startTimecode();
    if (!base || !start)
        return false;
    // An absent drop-frame flag counts as false: base 25 and start 100 without a flag give
    // TimeCode(25, 100, false).
    const bool* drop = dropFrame();
    out = Utils::TimeCode(*base, *start, drop && *drop);
    return true;
}

Filler::~Filler() = default;

DMSegment::~DMSegment() = default;
MXF_GETTER(DMSegment, eventStartPosition, DMSegment, EventStartPosition)
MXF_GETTER(DMSegment, eventComment, DMSegment, EventComment)
MXF_GETTER(DMSegment, trackIDs, DMSegment, TrackIDs)
MetadataSet* DMSegment::dmFramework() const { return reference<MetadataSet>(MXF_MODEL(DMSegment, DMFramework)); }

DMSourceClip::~DMSourceClip() = default;
MXF_GETTER(DMSourceClip, dmSourceClipTrackIDs, DMSourceClip, DMSourceClipTrackIDs)

DMFramework::~DMFramework() = default;

TaggedValue::~TaggedValue() = default;
MXF_GETTER(TaggedValue, name, TaggedValue, TaggedValueName)
MXF_GETTER(TaggedValue, valueBytes, TaggedValue, TaggedValueValue)

}  // namespace Structural
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
