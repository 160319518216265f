/*
 * Builds element readers for a media file's picture and sound tracks from its header metadata, and
 * counts complete frames on top of the picture reader. Both factories find a container and a
 * track, flatten them into an EssenceTrack and pass that to MakeTrackReader, which picks
 * clip-wrapped or frame-wrapped reading. The result is wrapped so that it shares ownership of the
 * file reader. Counting uses a picture reader only to find where to begin; the walk then stored in
 * the descriptor does the counting and carries its progress from call to call.
 */
#include "file/MediaFileDescriptorFrames.h"

#include <utility>

#include "MXF/SDK/Essence/ClipWrappedElementReader.h"
#include "MXF/SDK/Essence/FrameWrappedElementReader.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/GenericContainer/RP224UniversalLabels.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "file/CompleteFrameWalk.h"
#include "file/mxf/MXFHelpers.h"
#include "file/mxf/MXFUtility.h"
#include "host/services/ExceptionTrace.h"
#include "index/IndexTable.h"

namespace Vexilo {
namespace {

namespace MXFIO = MXF::SDK::MXFIO;
namespace Labels = MXF::SDK::GenericContainer::RP224UniversalLabels;
using MXF::SDK::Types::Rational;

// A library element reader together with the file reader it reads through, so
// that it can be handed out on its own.
class OwnedElementReader : public MXFIO::ElementReader {
public:
    // The inner reader must have been built on the same file reader that is passed here, since
    // sharing ownership of that one is what keeps it alive for the inner reader.
    OwnedElementReader(MediaFileDescriptor::ReaderPtr reader, std::unique_ptr<MXFIO::TrackElementReader> inner)
        : mReader(std::move(reader)), mInner(std::move(inner))
    {
    }
    // The inner reader works through the file reader, so it has to go before mReader gives up its
    // share.
    ~OwnedElementReader() override { mInner.reset(); }

    const Structural::GenericSoundEssenceDescriptor* soundDescriptor() const override
    {
        return mInner->soundDescriptor();
    }
    std::uint32_t trackID() const override { return mInner->trackID(); }
    std::uint32_t trackNumber() const override { return mInner->trackNumber(); }
    Rational editRate() const override { return mInner->editRate(); }
    std::int64_t duration() const override { return mInner->duration(); }
    std::uint64_t position() const override { return mInner->position(); }
    bool isFrameWrapped() const override { return mInner->isFrameWrapped(); }
    bool atEnd() const override { return mInner->atEnd(); }
    bool nextEditUnit(std::uint64_t valueLimit, MXFIO::ElementRecord& record) override
    {
        return mInner->nextEditUnit(valueLimit, record);
    }
    void restart() override { mInner->restart(); }
    bool seek(std::uint64_t editUnit) override { return mInner->seek(editUnit); }
    bool canSeek() const override { return mInner->canSeek(); }
    std::uint32_t bodySID() const override { return mInner->bodySID(); }
    std::uint64_t elementBytesPerEditUnit() const override { return mInner->elementBytesPerEditUnit(); }
    void sourceMoved() override { mInner->sourceMoved(); }

private:
    MediaFileDescriptor::ReaderPtr mReader;
    std::unique_ptr<MXFIO::TrackElementReader> mInner;
};

// Null when the container has no linked source package or when the package's descriptor is not a
// file descriptor.
const Structural::FileDescriptor* ContainerDescriptor(const Structural::EssenceContainerData* container)
{
    const Structural::SourcePackage* package = GetLinkedSourcePackage(container);
    return package ? dynamic_cast<const Structural::FileDescriptor*>(package->descriptor()) : nullptr;
}

// The track as the library's readers need it, from the header metadata.
MXFIO::EssenceTrack DescribeTrack(const Structural::EssenceContainerData& container,
                                  const Structural::TimelineTrack& track, MXFIO::EssenceTrack::Kind kind)
{
    // Optional properties missing from the metadata become 0 for the IDs and the track number;
    // edit rate, duration and wrapping keep the defaults of EssenceTrack.
    MXFIO::EssenceTrack out;
    out.kind = kind;
    out.trackID = track.trackID() ? *track.trackID() : 0;
    out.trackNumber = track.trackNumber() ? *track.trackNumber() : 0;
    out.bodySID = container.bodySID() ? *container.bodySID() : 0;
    out.indexSID = container.indexSID() ? *container.indexSID() : 0;
    if (const Rational* rate = track.editRate())
        out.editRate = *rate;
    if (const Structural::Sequence* sequence = track.sequence(); sequence && sequence->duration())
        out.duration = *sequence->duration();
    if (const Structural::FileDescriptor* descriptor = ContainerDescriptor(&container)) {
        if (const auto* label = descriptor->essenceContainer())
            out.clipWrapped = Labels::essenceContainerInfo(*label).second == Labels::kClipWrapped;
    }
    return out;
}

// Takes the track by value because the wrapping may be corrected here before the reader class is
// chosen. Null when the file has no reader.
std::unique_ptr<MXFIO::ElementReader> MakeTrackReader(MediaFileDescriptor& file, MXFIO::EssenceTrack track)
{
    MediaFileDescriptor::ReaderPtr reader = file.GetReader();
    if (!reader)
        return nullptr;
    // Some writers label a track frame-wrapped and write it as one KLV.
    if (!track.clipWrapped && MXFIO::ClipWrappedElementReader::holdsSeveralEditUnits(*reader, track, nullptr))
        track.clipWrapped = true;
    std::unique_ptr<MXFIO::TrackElementReader> inner;
    if (track.clipWrapped)
        inner = std::make_unique<MXFIO::ClipWrappedElementReader>(*reader, track, nullptr, nullptr);
    else
        inner = std::make_unique<MXFIO::FrameWrappedElementReader>(*reader, track, nullptr, nullptr);
    // The inner reader was built on *reader above, before the pointer is moved; moving a shared
    // pointer leaves the object itself in place, so the inner reader's source stays valid.
    return std::make_unique<OwnedElementReader>(std::move(reader), std::move(inner));
}

}  // namespace

std::unique_ptr<MXFIO::ElementReader> MakeVideoElementReader(MediaFileDescriptor& file)
{
    const PartitionMetadataPtr metadata = file.GetPartitionMetadata();
    const Structural::Preface* preface = metadata ? Structural::findPreface(metadata.get()) : nullptr;
    if (!preface)
        return nullptr;
    // The loop has no bound of its own: it ends at the first index without a container, or at the
    // first container that has both a picture descriptor and a matching track.
    for (std::uint32_t i = 0;; ++i) {
        const Structural::EssenceContainerData* container = GetEssenceContainerData(i, preface);
        if (!container)
            return nullptr;
        if (!FindPictureEssenceDescriptor(container))
            continue;
        const Structural::TimelineTrack* track =
            MXFUtils::FindTrackOfKind(GetLinkedSourcePackage(container), kEssenceMixed);
        // A container with a picture descriptor but no such track does not end the search; the
        // next one is tried.
        if (track)
            return MakeTrackReader(file, DescribeTrack(*container, *track, MXFIO::EssenceTrack::Kind::Picture));
    }
}

std::unique_ptr<MXFIO::ElementReader> MakeSoundElementReader(MediaFileDescriptor& file, const AudioTrackRow& row,
                                                             Rational rate)
{
    const PartitionMetadataPtr metadata = file.GetPartitionMetadata();
    const Structural::Preface* preface = metadata ? Structural::findPreface(metadata.get()) : nullptr;
    const Structural::EssenceContainerData* container =
        preface ? GetEssenceContainerData(row.mContainerIndex, preface) : nullptr;
    if (!container)
        return nullptr;
    const Structural::TimelineTrack* track = FindEssenceTrack(row.mTrackIndex, container, row.mTrackKind);
    if (!track)
        return nullptr;
    MXFIO::EssenceTrack description = DescribeTrack(*container, *track, MXFIO::EssenceTrack::Kind::Sound);
    // The place of the track among the package's sound tracks picks its element.
    std::uint32_t ordinal = 0;
    // Only lower indexes that yield a track count. With mTrackIndex 3 and tracks found at 0 and 2
    // but not at 1, the ordinal is 2.
    for (std::uint32_t j = 0; j < row.mTrackIndex; ++j)
        if (FindEssenceTrack(j, container, row.mTrackKind))
            ++ordinal;
    description.soundOrdinal = ordinal;
    const std::uint32_t trackID = description.trackID;
    // Without a sound descriptor the reader is still made, with the default sample rate and block
    // alignment.
    if (const Structural::GenericSoundEssenceDescriptor* sound = FindSoundEssenceDescriptor(container, trackID, false)) {
        description.soundDescriptor = sound;
        if (const Rational* sampling = sound->audioSamplingRate())
            description.sampleRate = *sampling;
        const std::uint32_t channels = sound->channelCount() ? *sound->channelCount() : 0;
        const std::uint32_t bits = sound->quantizationBits() ? *sound->quantizationBits() : 0;
        // Bits are rounded up to whole bytes per sample: 2 channels of 20 bits give 2 * (27 / 8) =
        // 6 bytes. A missing channel count or bit depth gives 0.
        description.blockAlign = channels * ((bits + 7) / 8);
        // A block alignment stated by a wave descriptor takes precedence over the computed one.
        if (const auto* wave = dynamic_cast<const Structural::WaveAudioDescriptor*>(sound); wave && wave->blockAlign())
            description.blockAlign = *wave->blockAlign();
    }
    // A zero or negative part in the rate leaves the track's own edit rate in force.
    if (rate.numerator > 0 && rate.denominator > 0)
        description.editRate = rate;
    return MakeTrackReader(file, description);
}

std::int64_t CountCompleteFrames(MediaFileDescriptor& file)
{
    std::shared_ptr<CompleteFrameWalk> walk = file.GetFrameWalk();
    // The walk reads what the file holds, which may be without end: it runs
    // under the fail-safe deadline and goes on next time.
    struct FailSafe {
        MediaFileDescriptor& file;
        explicit FailSafe(MediaFileDescriptor& f) : file(f) { file.StartFailSafeTimer(); }
        // Runs on every way out, early returns and exceptions included, so the timer does not
        // outlast the call.
        ~FailSafe() { file.StopFailSafeTimer(); }
    } failSafe(file);
    try {
        if (!walk) {
            // The track's picture key and the first frame from the library's
            // reader; the walk counts on from there, or from the last frame the
            // index holds, when it holds any.
            std::unique_ptr<MXFIO::ElementReader> reader = MakeVideoElementReader(file);
            // No walk is stored on this return or the next, so a later call starts the search
            // afresh.
            if (!reader || !reader->isFrameWrapped())
                return -1;
            MXFIO::ElementRecord first;
            if (!reader->nextEditUnit(0, first) || !first.packet)
                return 0;
            std::int64_t base = 0;
            std::uint64_t start = first.packet->keyAbsoluteOffset();
            EditUnitExtent last;
            const std::shared_ptr<IndexTable> table = file.GetIndexTable();
            const std::int64_t indexed = table ? table->GetTotalEntryCount() : 0;
            // An incomplete or clip-wrapped last entry is no place to resume from; the walk then
            // begins at the first frame with a base of 0.
            if (indexed > 0 && table->GetEditUnitExtent(indexed - 1, last) && last.complete && !last.clipWrapped) {
                // The base is the number of edit units before the start offset. With 100 entries
                // it is 99 and the walk starts at edit unit 99, which is therefore not counted
                // twice.
                base = indexed - 1;
                start = last.fileOffset;
            }
            walk = std::make_shared<CompleteFrameWalk>(first.packet->key(), reader->bodySID(), base, start);
            // Stored before any walking, so an exception in Continue does not lose the walk.
            file.SetFrameWalk(walk);
        }
        const MediaFileDescriptor::DataSourcePtr source = file.GetDataSource();
        if (!source)
            return walk->Frames();
        return walk->Continue(*source);
    } catch (const MXF::SDK::Exceptions::BaseException& error) {
        static TraceSite site(kTraceVexilo, 5);
        TraceCaughtException(site, "CountCompleteFrames", error);
    }
    // After an exception the frames counted so far are returned, or 0 when it came before a walk
    // existed.
    return walk ? walk->Frames() : 0;
}

}  // namespace Vexilo
