#include "MXF/SDK/Metadata/Structural/Components.h"

#include "Metadata/Structural/Getter.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {

StructuralComponent::~StructuralComponent() = default;
MXF_GETTER(StructuralComponent, Types::UniversalLabel, dataDefinition, StructuralComponent, DataDefinition)
MXF_GETTER(StructuralComponent, std::int64_t, duration, StructuralComponent, Duration)

Sequence::~Sequence() = default;

std::vector<StructuralComponent*> Sequence::structuralComponents() const
{
    return references<StructuralComponent>(MXF_MODEL(Sequence, StructuralComponents));
}

StructuralComponent* Sequence::structuralComponent(std::size_t index) const
{
    return ReferenceAt(structuralComponents(), index);
}

SourceClip::~SourceClip() = default;
MXF_GETTER(SourceClip, std::int64_t, startPosition, SourceClip, StartPosition)
MXF_GETTER(SourceClip, Types::UMID32, sourcePackageUID, SourceClip, SourcePackageID)
MXF_GETTER(SourceClip, std::uint32_t, sourceTrackID, SourceClip, SourceTrackID)

TimecodeComponent::~TimecodeComponent() = default;
MXF_GETTER(TimecodeComponent, std::int64_t, startTimecode, TimecodeComponent, StartTimecode)
MXF_GETTER(TimecodeComponent, std::uint16_t, roundedTimecodeBase, TimecodeComponent, RoundedTimecodeBase)
MXF_GETTER(TimecodeComponent, bool, dropFrame, TimecodeComponent, DropFrame)

bool TimecodeComponent::timeCode(Utils::TimeCode& out) const
{
    const auto* base = roundedTimecodeBase();
    const auto* start = startTimecode();
    if (!base || !start)
        return false;
    const bool* drop = dropFrame();
    out = Utils::TimeCode(*base, *start, drop && *drop);
    return true;
}

Filler::~Filler() = default;

DMSegment::~DMSegment() = default;
MXF_GETTER(DMSegment, std::int64_t, eventStartPosition, DMSegment, EventStartPosition)
MXF_GETTER(DMSegment, Types::UTF16String, eventComment, DMSegment, EventComment)
MXF_GETTER(DMSegment, std::vector<std::uint32_t>, trackIDs, DMSegment, TrackIDs)
MetadataSet* DMSegment::dmFramework() const { return reference<MetadataSet>(MXF_MODEL(DMSegment, DMFramework)); }

DMSourceClip::~DMSourceClip() = default;
MXF_GETTER(DMSourceClip, std::vector<std::uint32_t>, dmSourceClipTrackIDs, DMSourceClip, DMSourceClipTrackIDs)

DMFramework::~DMFramework() = default;

TaggedValue::~TaggedValue() = default;
MXF_GETTER(TaggedValue, Types::UTF16String, name, TaggedValue, TaggedValueName)
MXF_GETTER(TaggedValue, std::vector<std::uint8_t>, valueBytes, TaggedValue, TaggedValueValue)

}  // namespace Structural
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
