#include "MXF/SDK/Essence/ClipWrappedElementReader.h"

#include "EssenceStream.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/GenericContainer/ElementKey.h"
#include "MXF/SDK/KLV/Keys.h"

namespace MXF {
namespace SDK {
namespace MXFIO {

ClipWrappedElementReader::~ClipWrappedElementReader() = default;

bool ClipWrappedElementReader::findClip()
{
    if (mSearched && mClip && mClip->isTruncated() && mProfile && mProfile->readsToEndOfDataOrDefault()) {
        // A clip still being written: see how far it reaches now.
        std::uint64_t offset = mClip->keyAbsoluteOffset();
        bool cut = false;
        if (auto again = mStream->packetAt(offset, cut, 0, true))
            mClip = std::move(again);
    }
    if (mSearched)
        return mClip != nullptr;
    mSearched = true;
    // The first essence KLV of the body whose key carries the track number, or else
    // the first essence KLV at all (a clip-wrapped container holds one track).
    std::unique_ptr<KLV::Packet> first;
    for (std::size_t p = 0; !first; ++p) {
        if (p >= mStream->partitionCount() && !mStream->more())
            break;
        std::uint64_t offset = mStream->partition(p)->bodyAbsoluteOffset();
        for (;;) {
            bool cut = false;
            auto packet = mStream->packetAt(offset, cut, 0, true);
            if (!packet)
                break;
            const bool truncated = packet->isTruncated();
            offset = packet->endAbsoluteOffset();
            if (KLV::isEssence(packet->key())) {
                if (mTrack.trackNumber != 0 &&
                    GenericContainer::readElementKey(packet->key()).trackNumber == mTrack.trackNumber) {
                    mClip = std::move(packet);
                    return true;
                }
                if (!first)
                    first = std::move(packet);
            }
            if (truncated)
                break;
        }
    }
    mClip = std::move(first);
    return mClip != nullptr;
}

bool ClipWrappedElementReader::indexCountsOurEditUnits() const
{
    // A sound clip indexed per sample but read at a video rate is placed by its
    // sample layout instead.
    const IndexTables::IndexTableSegment* first = mIndex ? mIndex->first() : nullptr;
    if (!first)
        return false;
    const Types::Rational indexRate = first->indexEditRate().normalised();
    const Types::Rational ours = mTrack.editRate.normalised();
    return !ours.isValid() || !indexRate.isValid() || indexRate == ours;
}

bool ClipWrappedElementReader::offsetOf(std::uint64_t editUnit, std::uint64_t& offset)
{
    if (!findClip())
        return false;
    const std::uint64_t available = mClip->value().availableLength();
    bool known = false;
    if (mIndex && editUnit <= static_cast<std::uint64_t>(INT64_MAX) && indexCountsOurEditUnits()) {
        IndexTables::EditUnitLocation where;
        if (mIndex->locate(static_cast<Types::Position>(editUnit), where)) {
            std::uint64_t base = 0;
            IndexTables::EditUnitLocation zero;
            if (!where.segment->isCBE() && mIndex->locate(0, zero))
                base = zero.streamOffset;
            if (where.streamOffset >= base) {
                offset = where.streamOffset - base;
                known = true;
            }
        }
    }
    if (!known && editUnit == 0) {
        offset = 0;
        known = true;
    }
    std::uint64_t samples = 0;
    if (!known && mTrack.kind == EssenceTrack::Kind::Sound && mTrack.blockAlign && samplesBefore(editUnit, samples) &&
        samples <= available / mTrack.blockAlign) {
        offset = samples * mTrack.blockAlign;
        known = true;
    }
    return known && (offset < available || (offset == 0 && available == 0));
}

bool ClipWrappedElementReader::seek(std::uint64_t editUnit)
{
    mPosition = editUnit;
    mAtEnd = false;
    if (pastEnd(editUnit))
        return false;
    std::uint64_t offset = 0;
    return offsetOf(editUnit, offset);
}

bool ClipWrappedElementReader::nextEditUnit(std::uint64_t valueLimit, ElementRecord& record)
{
    (void)valueLimit;
    record.reset();
    if (pastEnd(mPosition)) {
        mAtEnd = true;
        return false;
    }
    std::uint64_t offset = 0;
    if (!offsetOf(mPosition, offset)) {
        mAtEnd = true;
        return false;
    }
    const std::uint64_t available = mClip->value().availableLength();
    record.packet = std::make_unique<KLV::Packet>(*mClip, mClip->key(), mClip->berLengthSize(), offset, available - offset);
    fillFromIndex(mPosition, record);
    mReader.source().seek(mClip->valueAbsoluteOffset() + available);
    ++mPosition;
    return true;
}

bool ClipWrappedElementReader::holdsSeveralEditUnits(Reader& reader, const EssenceTrack& track,
                                                     const std::shared_ptr<const IndexTables::IndexTable>& index)
{
    ClipWrappedElementReader probe(reader, track, index, nullptr);
    if (!probe.findClip())
        return false;
    // Elements of an SDTI-CP content package (item types 05, 06, 07: D-10) are one
    // edit unit each by their mapping; their sound (SMPTE 331M, eight 32-bit
    // subframes a sample) is not laid out as the sound descriptor's block align says.
    const std::uint8_t item = GenericContainer::readElementKey(probe.mClip->key()).itemType;
    if (item == GenericContainer::ItemType::kContentPackagePicture ||
        item == GenericContainer::ItemType::kContentPackageSound ||
        item == GenericContainer::ItemType::kContentPackageData)
        return false;
    // Under the index, edit unit 1's offset must be known relative to edit unit 0;
    // without one, only sound says how long an edit unit is.
    IndexTables::EditUnitLocation one;
    if (index && index->locate(1, one)) {
        IndexTables::EditUnitLocation zero;
        if (!index->locate(0, zero) || one.streamOffset <= zero.streamOffset)
            return false;
        return one.streamOffset - zero.streamOffset < probe.mClip->length();
    }
    // One edit unit's element holds fewer samples than come before edit unit 2,
    // also where edit units hold one sample more or less by turns (1601 and 1602
    // at 30000/1001); an element of two edit units or more holds at least that many.
    std::uint64_t samples = 0;
    if (track.kind == EssenceTrack::Kind::Sound && track.blockAlign && probe.samplesBefore(2, samples) && samples > 1)
        return samples * track.blockAlign <= probe.mClip->length();
    return false;
}

std::uint64_t ClipWrappedElementReader::elementBytesPerEditUnit() const
{
    if (mIndex && mIndex->first() && mIndex->first()->isCBE() && indexCountsOurEditUnits())
        return mIndex->first()->editUnitByteCount();
    return constantSoundBytesPerEditUnit();
}

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
