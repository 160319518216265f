/*
 * Implements the accessors of packages and of the tracks inside them. A package lists its tracks,
 * a track refers to its sequence or other segment, and a source package also refers to a
 * descriptor, so callers walk from package to content through these methods. Plain values come
 * back as pointers that are null when absent.
 */
#include "MXF/SDK/Metadata/Structural/Packages.h"
#include "MXF/SDK/Metadata/Structural/Components.h"

#include "MXF/SDK/Metadata/Structural/Descriptors.h"
#include "MXF/SDK/Metadata/Structural/Tracks.h"
#include "Metadata/Structural/Getter.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {

GenericPackage::~GenericPackage() = default;
MXF_GETTER(GenericPackage, packageUID, GenericPackage, PackageUID)
MXF_GETTER(GenericPackage, name, GenericPackage, Name)
MXF_GETTER(GenericPackage, packageCreationDate, GenericPackage, PackageCreationDate)
MXF_GETTER(GenericPackage, packageModifiedDate, GenericPackage, PackageModifiedDate)

std::vector<GenericTrack*> GenericPackage::tracks() const
{
    return references<GenericTrack>(MXF_MODEL(GenericPackage, Tracks));
}

// Resolves all tracks on each call and returns null when index is not below their number.
GenericTrack* GenericPackage::track(std::size_t index) const
{
    return ReferenceAt(tracks(), index);
}

// The index counts entries of the stored Tracks array, and the bool is passed on from
// removeArrayItem(). Fetch tracks() again after a removal, since an earlier list still reflects
// the old array.
bool GenericPackage::removeTrack(std::size_t index) { return removeArrayItem(MXF_MODEL(GenericPackage, Tracks), index); }

MaterialPackage::~MaterialPackage() = default;

SourcePackage::~SourcePackage() = default;
GenericDescriptor* SourcePackage::descriptor() const
{
    return reference<GenericDescriptor>(MXF_MODEL(SourcePackage, Descriptor));
}

GenericTrack::~GenericTrack() = default;
MXF_GETTER(GenericTrack, trackID, GenericTrack, TrackID)
MXF_GETTER(GenericTrack, trackNumber, GenericTrack, TrackNumber)
MXF_GETTER(GenericTrack, trackName, GenericTrack, TrackName)
Sequence* GenericTrack::sequence() const { return reference<Sequence>(MXF_MODEL(GenericTrack, Sequence)); }
// Reads the same Sequence property as sequence() but asks for a StructuralComponent, for callers
// that do not require the track's content to be a Sequence.
StructuralComponent* GenericTrack::segment() const
{
    return reference<StructuralComponent>(MXF_MODEL(GenericTrack, Sequence));
}

StaticTrack::~StaticTrack() = default;

TimelineTrack::~TimelineTrack() = default;
MXF_GETTER(TimelineTrack, editRate, TimelineTrack, EditRate)
MXF_GETTER(TimelineTrack, origin, TimelineTrack, Origin)

EventTrack::~EventTrack() = default;
MXF_GETTER(EventTrack, eventEditRate, EventTrack, EventEditRate)
MXF_GETTER(EventTrack, eventOrigin, EventTrack, EventOrigin)

}  // namespace Structural
}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
