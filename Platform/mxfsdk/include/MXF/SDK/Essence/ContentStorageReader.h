#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/Essence/ContentStorageProfile.h"
#include "MXF/SDK/Essence/ElementReader.h"
#include "MXF/SDK/Essence/EssenceTrack.h"
#include "MXF/SDK/Export.h"
#include "MXF/SDK/IndexTables/IndexTable.h"
#include "MXF/SDK/Types/Rational.h"

namespace MXF {
namespace SDK {
namespace Metadata {
namespace Structural {
class EssenceContainerData;
class GenericTrack;
class SourcePackage;
}  // namespace Structural
}  // namespace Metadata
namespace MXFIO {

class Reader;

// Makes element readers for the tracks of one essence container (the file package an
// EssenceContainerData links to). The header metadata must outlive it.
class MXFSDK_API ContentStorageReader {
public:
    // useIndex: read the container's index table (when the file has one) to place
    // edit units; without, the essence is walked. detectPhysicalWrapping: a track
    // labelled frame-wrapped but written as one KLV is read as clip-wrapped.
    ContentStorageReader(Reader& reader, const Metadata::Structural::EssenceContainerData* container,
                         bool useIndex = true, bool detectPhysicalWrapping = true,
                         std::shared_ptr<ContentStorageProfile> profile = nullptr);
    ~ContentStorageReader();

    // A reader for the track of the file package, from edit unit `start` to `end`
    // (exclusive; -1: to the end of the essence). `editRate` is the rate the caller
    // counts edit units in; a clip-wrapped sound track is entered at that rate, other
    // tracks count in their container's edit units. Null when the package has no
    // such track. A track whose data definition the profile knows comes from the
    // profile's factory.
    std::unique_ptr<ElementReader> elementReader(std::uint32_t trackID, std::int64_t start = 0, std::int64_t end = -1,
                                                 const Types::Rational& editRate = Types::Rational());

    // What the reader knows about a track of the package; false when there is none.
    bool describeTrack(std::uint32_t trackID, EssenceTrack& out) const;
    // The container's index table, read once; null when it has none.
    std::shared_ptr<const IndexTables::IndexTable> indexTable();

    const Metadata::Structural::SourcePackage* package() const { return mPackage; }
    std::uint32_t bodySID() const { return mBodySID; }
    std::uint32_t indexSID() const { return mIndexSID; }
    void setContentStorageProfile(std::shared_ptr<ContentStorageProfile> profile) { mProfile = std::move(profile); }
    const std::shared_ptr<ContentStorageProfile>& profile() const { return mProfile; }

    // The kind of a track from its data definition (registry version byte ignored),
    // or from the item type of its track number when the definition is unknown.
    static EssenceTrack::Kind kindOf(const Metadata::Structural::GenericTrack& track);

private:
    Reader& mReader;
    const Metadata::Structural::SourcePackage* mPackage = nullptr;
    std::uint32_t mBodySID = 0;
    std::uint32_t mIndexSID = 0;
    bool mUseIndex;
    bool mDetectPhysicalWrapping;
    std::shared_ptr<ContentStorageProfile> mProfile;
    std::shared_ptr<const IndexTables::IndexTable> mIndex;
    bool mIndexLoaded = false;
};

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
