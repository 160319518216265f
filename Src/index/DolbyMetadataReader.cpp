/*
 * Finds the Dolby metadata track of a file and returns its packets by edit unit. Create takes over
 * the file and lets Open search the essence containers, then build a content-storage reader with a
 * DolbyProfile and take the element reader for the track from it. ReadPacket seeks that element
 * reader and moves the packet out of its record.
 */
#include "index/DolbyMetadataReader.h"

#include <utility>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "index/DolbyMetadataLabels.h"
#include "index/DolbyProfile.h"

namespace Vexilo {
namespace {

namespace MXFIO = MXF::SDK::MXFIO;

// The first timeline track of the package whose sequence carries the Dolby
// data definition.
const Structural::TimelineTrack* FindDolbyTrack(const Structural::GenericPackage* package)
{
    if (!package)
        return nullptr;
    for (const Structural::GenericTrack* track : package->tracks()) {
        const auto* timeline = dynamic_cast<const Structural::TimelineTrack*>(track);
        const Structural::Sequence* sequence = timeline ? timeline->sequence() : nullptr;
        const MXF::SDK::Types::UniversalLabel* definition = sequence ? sequence->dataDefinition() : nullptr;
        // A track without a track ID is passed over, because Open dereferences the ID of the track
        // it gets.
        if (definition && *definition == DolbyDataDefinition() && timeline->trackID())
            return timeline;
    }
    return nullptr;
}

}  // namespace

DolbyMetadataReader::DolbyMetadataReader(std::unique_ptr<IPacketFile> file) : mFile(std::move(file)) {}

DolbyMetadataReader::~DolbyMetadataReader()
{
    // The element reader reads through the content-storage reader's profile.
    mElementReader.reset();
    // The metadata and the file are members and go after this body, so they outlast both readers.
    mContentStorageReader.reset();
}

std::unique_ptr<DolbyMetadataReader> DolbyMetadataReader::Create(std::unique_ptr<IPacketFile> file)
{
    if (!file)
        return nullptr;
    std::unique_ptr<DolbyMetadataReader> reader(new DolbyMetadataReader(std::move(file)));
    if (!reader->Open())
        return nullptr;
    return reader;
}

bool DolbyMetadataReader::Open()
{
    if (!mFile->IsOpen() && !mFile->Open())
        return false;
    // Kept in a member because the profile holds the Preface found in it as a bare pointer.
    mMetadata = mFile->GetPartitionMetadata();
    const std::shared_ptr<CustomReader> reader = mFile->GetReader();
    const Structural::Preface* preface = mMetadata ? Structural::findPreface(mMetadata.get()) : nullptr;
    if (!preface || !reader)
        return false;
    const Structural::EssenceContainerData* container = nullptr;
    const Structural::TimelineTrack* track = nullptr;
    // Ends at the first container with a Dolby track, or fails when the containers run out. If
    // only container 2 has one, mContainerIndex ends as 2.
    for (std::uint32_t i = 0; !track; ++i) {
        container = GetEssenceContainerData(i, preface);
        if (!container)
            return false;
        track = FindDolbyTrack(container->linkedPackage());
        mContainerIndex = i;
    }
    mTrackID = *track->trackID();
    // The main track's rate is passed, not the Dolby track's own.
    const MXF::SDK::Types::Rational editRate = mFile->GetMainTrackEditRate().normalised();
    auto profile = std::make_shared<DolbyProfile>(reader, preface);
    mContentStorageReader = std::make_shared<MXFIO::ContentStorageReader>(*reader, container, true, true, profile);
    mElementReader = mContentStorageReader->elementReader(mTrackID, 0, -1, editRate);
    return mElementReader != nullptr;
}

void DolbyMetadataReader::ReadPacket(std::unique_ptr<MXF::SDK::KLV::Packet>& packet, std::uint64_t editUnit)
{
    // Cleared first, so that each early return leaves the caller without a packet.
    packet.reset();
    if (!mElementReader || !mElementReader->seek(editUnit))
        return;
    MXFIO::ElementRecord record;
    record.reset();
    try {
        mElementReader->nextEditUnit(0, record);
    } catch (const MXF::SDK::Exceptions::KeyNotFound&) {
        // A missing key counts as an edit unit without metadata; other exceptions pass to the
        // caller.
        return;
    }
    packet = std::move(record.packet);
}

}  // namespace Vexilo
