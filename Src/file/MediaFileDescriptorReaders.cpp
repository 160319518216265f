// The reader factories of a media file descriptor: the main track, the video
// element reader and the library's content-storage readers.
#include <numeric>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/GenericContainer/RP224UniversalLabels.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "brellcore/debug/CodeProfiler.h"
#include "file/MediaFileDescriptor.h"
#include "file/mxf/GrowingProfile.h"
#include "file/mxf/MXFHelpers.h"
#include "file/mxf/MXFUtility.h"
#include "host/services/TraceLine.h"
#include "index/ElementReadersClipWrapped.h"
#include "index/ElementReadersIndexBased.h"
#include "index/ElementReadersPictureType.h"
#include "index/IndexTable.h"

namespace Vexilo {
namespace {

using brellcore::threads::RecursiveMutexLock;
namespace MXFIO = MXF::SDK::MXFIO;
namespace Labels = MXF::SDK::GenericContainer::RP224UniversalLabels;
using MXF::SDK::Types::Rational;

void ReaderCheckpoint(bool failSafe, int number)
{
    if (failSafe) {
        VEXILO_TRACE(kTraceVexilo, 6) << "GetVideoElementReader checkpoint " << number << TraceEnd;
    }
}

Rational Normalised(Rational rate)
{
    if (rate.numerator == 0 || rate.denominator == 0)
        return rate;
    const std::int32_t divisor = std::gcd(rate.numerator, rate.denominator);
    return divisor > 1 ? Rational{rate.numerator / divisor, rate.denominator / divisor} : rate;
}

// The body SID of the essence of the file's source packages (the last one
// wins), where the header partition carries none of it.
std::uint32_t SourcePackageBodySID(const Structural::Preface* preface)
{
    std::uint32_t bodySID = 0;
    for (std::uint32_t i = 0;; ++i) {
        const Structural::EssenceContainerData* container = GetEssenceContainerData(i, preface);
        if (!container)
            break;
        if (GetLinkedSourcePackage(container) && container->bodySID())
            bodySID = *container->bodySID();
    }
    return bodySID;
}

}  // namespace

SharedPartitionMetadata MediaFileDescriptor::FrameReadersMetadataLocked()
{
    // The main track and the content-storage readers point into the header
    // metadata: they all use one, held until they are dropped.
    if (!mFrameReadersMetadata)
        mFrameReadersMetadata = GetPartitionMetadata();
    return mFrameReadersMetadata;
}

const Structural::TimelineTrack* MediaFileDescriptor::GetMainTrack()
{
    RecursiveMutexLock lock(mLock, "GetMainTrack");
    if (!mMainTrack) {
        const SharedPartitionMetadata metadata = FrameReadersMetadataLocked();
        const Structural::Preface* preface = metadata ? Structural::findPreface(metadata.get()) : nullptr;
        const Structural::EssenceContainerData* container = MXFUtils::FirstEssenceContainerData(preface);
        if (!container)
            return nullptr;
        mMainTrack = MXFUtils::FindTrackOfKind(container->linkedPackage(), MXFUtils::ClassifyEssence(metadata));
    }
    return mMainTrack;
}

bool MediaFileDescriptor::CanUseIndexTable()
{
    const std::shared_ptr<IndexTable> table = GetIndexTable();
    // A table without a single entry (essence nobody indexed, that the table
    // cannot index itself) serves no frame: the library walks the essence then.
    return table && table->GetTotalEntryCount() > 0 &&
           (!IsComplete() || table->IsSpeculative() || table->HasIndexThatSDKCannotRead());
}

MediaFileDescriptor::VideoReaderKind MediaFileDescriptor::ChooseVideoReaderKind()
{
    if (CanUseIndexTable())
        return VideoReaderKind::kIndexBased;
    const std::uint32_t kind = GetEssenceContainerKind();
    if (!HasFooter() && (kind == Labels::kAVCByteStream || kind == Labels::kAVCNALUnits))
        return VideoReaderKind::kClipWrapped;
    return VideoReaderKind::kLibrary;
}

std::unique_ptr<MXFIO::ElementReader> MediaFileDescriptor::MakeVideoElementReaderLocked(VideoReaderKind kind)
{
    const bool failSafe = IsFailSafeMode();
    const Structural::TimelineTrack* track = GetMainTrack();
    ReaderCheckpoint(failSafe, 3);
    if (!track || !mReader)
        return nullptr;
    const Rational rate = track->editRate() ? *track->editRate() : Rational();
    const std::uint32_t trackID = track->trackID() ? *track->trackID() : 0;
    ReaderCheckpoint(failSafe, 4);
    switch (kind) {
    case VideoReaderKind::kIndexBased:
        ReaderCheckpoint(failSafe, 5);
        return std::make_unique<CustomIndexBasedElementReader>(mReader, GetIndexTable());
    case VideoReaderKind::kClipWrapped: {
        ReaderCheckpoint(failSafe, 6);
        const SharedPartitionMetadata metadata = FrameReadersMetadataLocked();
        const Structural::Preface* preface = metadata ? Structural::findPreface(metadata.get()) : nullptr;
        auto clipWrapped = std::make_unique<CustomClipWrappedVideoElementReader>(mReader, SourcePackageBodySID(preface));
        // Long-GOP AVC has edit units of different sizes: the library walks it.
        if (clipWrapped->LayoutHolds())
            return clipWrapped;
        [[fallthrough]];
    }
    case VideoReaderKind::kLibrary: {
        ReaderCheckpoint(failSafe, 7);
        std::shared_ptr<MXFIO::ContentStorageReader> storage;
        GetContentStorageReader(storage, 0);
        ReaderCheckpoint(failSafe, 8);
        return storage ? storage->elementReader(trackID, 0, -1, Normalised(rate)) : nullptr;
    }
    case VideoReaderKind::kNone:
        break;
    }
    return nullptr;
}

MXFIO::ElementReader* MediaFileDescriptor::GetVideoElementReader()
{
    RecursiveMutexLock lock(mLock, "GetVideoElementReader");
    const bool failSafe = IsFailSafeMode();
    // The choice is made again on every call: a reader made while the file was
    // analysed, before its index table was loaded, gives way to the index-based
    // reader once the table is there.
    const VideoReaderKind kind = ChooseVideoReaderKind();
    if (mVideoElementReader && kind == mVideoElementReaderKind) {
        ReaderCheckpoint(failSafe, 0);
        return mVideoElementReader.get();
    }
    ReaderCheckpoint(failSafe, 1);
    if (!GetMainTrack())
        return nullptr;
    ReaderCheckpoint(failSafe, 2);
    std::unique_ptr<MXFIO::ElementReader> reader = MakeVideoElementReaderLocked(kind);
    // MPEG-2 pictures are told apart by their own headers where the index marks
    // no B pictures.
    if (reader)
        reader = std::make_unique<PictureTypeElementReader>(std::move(reader));
    mVideoElementReader = std::move(reader);
    mVideoElementReaderKind = mVideoElementReader ? kind : VideoReaderKind::kNone;
    ReaderCheckpoint(failSafe, 9);
    return mVideoElementReader.get();
}

void MediaFileDescriptor::GetContentStorageReader(std::shared_ptr<MXFIO::ContentStorageReader>& reader,
                                                  std::uint32_t containerIndex)
{
    RecursiveMutexLock lock(mLock, "GetContentStorageReader");
    reader.reset();
    std::shared_ptr<MXFIO::ContentStorageReader>& entry = mContentStorageReaders[containerIndex];
    if (!entry && mReader) {
        static brellcore::debug::ProfileDataLog* const sProfile =
            brellcore::debug::CodeProfilerManager::Instance().CreateNewProfileDataLog("Vexilo::GetContentStorageReader");
        brellcore::debug::CodeProfiler profiler(sProfile);
        const SharedPartitionMetadata metadata = FrameReadersMetadataLocked();
        const Structural::Preface* preface = metadata ? Structural::findPreface(metadata.get()) : nullptr;
        const Structural::EssenceContainerData* container = GetEssenceContainerData(containerIndex, preface);
        if (!container)
            return;
        const bool footer = HasFooter();
        const bool useIndex = HasRIP() && footer;
        std::shared_ptr<MXFIO::ContentStorageProfile> profile;
        if (!footer && GetWrappingKind() == Labels::kClipWrapped)
            profile = std::make_shared<GrowingProfile>();
        entry = std::make_shared<MXFIO::ContentStorageReader>(*mReader, container, useIndex, useIndex, profile);
    }
    reader = entry;
}

void MediaFileDescriptor::DropFrameReadersLocked()
{
    mVideoElementReader.reset();
    mVideoElementReaderKind = VideoReaderKind::kNone;
    mContentStorageReaders.clear();
    mMainTrack = nullptr;
    mFrameReadersMetadata = SharedPartitionMetadata();
}

}  // namespace Vexilo
