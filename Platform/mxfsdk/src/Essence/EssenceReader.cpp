/*
 * Reads all essence tracks of a package side by side, one edit unit at a time. build finds the
 * container data for the package, makes one element reader per usable track and takes the common
 * edit rate from the first valid one. nextElementEditUnit then advances the readers together and
 * fills mRecords, where entry i belongs to mReaders[i] and mTrackIDs[i]. seek, duration and
 * position convert between seconds and edit units at that common rate.
 */
#include "MXF/SDK/Essence/EssenceReader.h"

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/Metadata/Structural/Components.h"
#include "MXF/SDK/Metadata/Structural/Packages.h"
#include "MXF/SDK/Metadata/Structural/Preface.h"
#include "MXF/SDK/Metadata/Structural/Tracks.h"
#include "MXF/SDK/MXFIO/Reader.h"

namespace MXF {
namespace SDK {
namespace MXFIO {

namespace Structural = Metadata::Structural;

namespace {

// The container data whose linked package is the package itself or the file package
// that the package's source clips refer to.
const Structural::EssenceContainerData* containerFor(const Structural::Preface* preface,
                                                     const Structural::GenericPackage* package)
{
    const Structural::ContentStorage* storage = preface ? preface->contentStorage() : nullptr;
    if (!storage || !package)
        return nullptr;
    const auto containers = storage->essenceContainerDataList();
    auto linkedTo = [&](const Types::UMID32& id) -> const Structural::EssenceContainerData* {
        for (const Structural::EssenceContainerData* c : containers)
            if (c && c->linkedPackageUID() && *c->linkedPackageUID() == id)
                return c;
        return nullptr;
    };
    // The package itself is tried before its source clips, so a file package finds its own
    // container without following references.
    if (package->packageUID())
        if (const auto* c = linkedTo(*package->packageUID()))
            return c;
    for (const Structural::GenericTrack* track : package->tracks()) {
        const Structural::Sequence* sequence = track ? track->sequence() : nullptr;
        // A track without a sequence is treated as a list of its single segment. That entry may be
        // null, which the dynamic_cast below turns into no clip.
        const std::vector<Structural::StructuralComponent*> parts =
            sequence ? sequence->structuralComponents() : std::vector<Structural::StructuralComponent*>{track ? track->segment() : nullptr};
        for (const Structural::StructuralComponent* part : parts) {
            const auto* clip = dynamic_cast<const Structural::SourceClip*>(part);
            if (clip && clip->sourcePackageUID())
                if (const auto* c = linkedTo(*clip->sourcePackageUID()))
                    return c;
        }
    }
    return nullptr;
}

}  // namespace

EssenceReader::EssenceReader(Reader& reader, const Structural::Preface* preface, const Structural::GenericPackage* package,
                             bool useIndex, bool detectPhysicalWrapping, std::shared_ptr<ContentStorageProfile> profile)
    : mReader(reader),
      mPackage(package),
      mPreface(preface),
      mUseIndex(useIndex),
      mDetectPhysicalWrapping(detectPhysicalWrapping),
      mProfile(std::move(profile))
{
    build();
}

EssenceReader::~EssenceReader() = default;

// Rebuilding replaces the readers and records and returns the position to 0, so a caller in
// mid-read has to seek again.
void EssenceReader::setContentStorageProfile(std::shared_ptr<ContentStorageProfile> profile)
{
    mProfile = std::move(profile);
    build();
}

void EssenceReader::build()
{
    mReaders.clear();
    mTrackIDs.clear();
    mRecords.clear();
    // An invalid rate and a duration of -1 mean unknown; they remain so when no file package or
    // usable track is found.
    mEditRate = {0, 0};
    mDuration = -1;
    mPosition = 0;
    const Structural::EssenceContainerData* container = containerFor(mPreface, mPackage);
    mContainer = std::make_unique<ContentStorageReader>(mReader, container, mUseIndex, mDetectPhysicalWrapping, mProfile);
    const Structural::SourcePackage* filePackage = mContainer->package();
    if (!filePackage)
        return;
    for (const Structural::GenericTrack* track : filePackage->tracks()) {
        if (!track || !track->trackID() || ContentStorageReader::kindOf(*track) == EssenceTrack::Kind::Other)
            continue;
        if (mProfile) {
            bool known = false;
            const Structural::StructuralComponent* segment = track->segment();
            const Types::UniversalLabel* dd = segment ? segment->dataDefinition() : nullptr;
            // Tracks the profile claims are skipped here and get neither a reader nor a record.
            if (dd && mProfile->isEssenceDataDefinition(*dd, known) == ContentStorageProfile::kAnswered && known)
                continue;
        }
        EssenceTrack info;
        mContainer->describeTrack(*track->trackID(), info);
        // Plain library readers only: the profile's own tracks were left out above.
        auto saved = mContainer->profile();
        // Taken away only for the next call, so elementReader can't choose a custom reader; the
        // saved profile is put back right after.
        mContainer->setContentStorageProfile(nullptr);
        auto reader = mContainer->elementReader(info.trackID, 0, -1, info.editRate);
        mContainer->setContentStorageProfile(saved);
        if (!reader)
            continue;
        if (!mEditRate.isValid())
            mEditRate = info.editRate;
        // The longest track gives the duration, although the first one decides where reading
        // stops.
        if (reader->duration() > mDuration)
            mDuration = reader->duration();
        mTrackIDs.push_back(info.trackID);
        mReaders.push_back(std::move(reader));
    }
    // Sized once the readers are known, to keep both lists parallel.
    mRecords.resize(mReaders.size());
}

bool EssenceReader::nextElementEditUnit(std::uint64_t valueLimit)
{
    if (mReaders.empty())
        return false;
    // Collects the furthest end of the elements read, since the tracks' elements may lie in any
    // order in the file.
    std::uint64_t after = 0;
    bool any = false;
    for (std::size_t i = 0; i < mReaders.size(); ++i) {
        ElementRecord& record = mRecords[i];
        try {
            if (!mReaders[i]->nextEditUnit(valueLimit, record)) {
                // The first track decides where the essence ends.
                if (i == 0)
                    return false;
                continue;
            }
        } catch (const Exceptions::KeyNotFound&) {
            // A missing key costs this track one edit unit only. Its record is emptied and its
            // reader moved to the next unit, in step with the others, which have advanced by one
            // too.
            record.reset();
            mReaders[i]->seek(mPosition + 1);
            continue;
        }
        any = true;
        after = std::max(after, record.packet->valueAbsoluteOffset() + record.packet->value().availableLength());
    }
    if (!any)
        return false;
    ++mPosition;
    // The readers share one source, so it is left behind the furthest element rather than wherever
    // the last track stopped.
    mReader.source().seek(after);
    return true;
}

bool EssenceReader::seek(const Types::Rational& seconds)
{
    if (!mEditRate.isValid() || !seconds.isValid() || seconds.numerator < 0 || seconds.denominator < 0)
        return false;
    // edit unit = floor(seconds * rate), in 128 bits.
    const __int128 num = static_cast<__int128>(seconds.numerator) * mEditRate.numerator;
    // At 30000/1001, 10 seconds give 300000 / 1001, and the integer division cuts 299.7 to unit
    // 299. Neither side is negative here, so cutting off equals rounding down.
    const __int128 den = static_cast<__int128>(seconds.denominator) * mEditRate.denominator;
    if (den <= 0 || num < 0)
        return false;
    const __int128 unit = num / den;
    if (unit > INT64_MAX)
        return false;
    mPosition = static_cast<std::uint64_t>(unit);
    bool ok = !mReaders.empty();
    for (auto& r : mReaders)
        ok = r->seek(mPosition) && ok;
    return ok;
}

Types::Rational EssenceReader::duration() const
{
    // The division tests in advance that the product below fits 32 bits: with denominator 1001 the
    // limit is 2145338 edit units. Unknown or larger durations return 0/1.
    if (!mEditRate.isValid() || mDuration < 0 || mDuration > INT32_MAX / std::max(1, mEditRate.denominator))
        return {0, 1};
    // Units divided by the rate give seconds: 300 units at 30000/1001 are 300300/30000, which
    // normalises to 1001/100, or 10.01 s.
    return Types::Rational(static_cast<std::int32_t>(mDuration * mEditRate.denominator), mEditRate.numerator).normalised();
}

Types::Rational EssenceReader::position() const
{
    // Same limit as for the duration, with the bound widened to match the unsigned position.
    if (!mEditRate.isValid() || mPosition > static_cast<std::uint64_t>(INT32_MAX / std::max(1, mEditRate.denominator)))
        return {0, 1};
    return Types::Rational(static_cast<std::int32_t>(mPosition * mEditRate.denominator), mEditRate.numerator).normalised();
}

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
