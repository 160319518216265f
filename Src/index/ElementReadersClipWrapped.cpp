#include "index/ElementReadersClipWrapped.h"

#include <memory>
#include <utility>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "file/mxf/EssenceElementKeys.h"
#include "host/services/TraceLine.h"

namespace Vexilo {

CustomClipWrappedElementReader::CustomClipWrappedElementReader(ReaderPointer reader, std::uint32_t essenceBodySID)
    : CustomElementReader(std::move(reader))
{
    MeasureLayout(essenceBodySID);
}

void CustomClipWrappedElementReader::MeasureLayout(std::uint32_t essenceBodySID)
{
    if (!mReader)
        return;
    MXF::SDK::MXFIO::Partition* partition = mReader->headerPartition();
    if (!partition)
        return;
    partition->rewind();
    std::unique_ptr<MXF::SDK::KLV::Packet> packet = partition->nextBodyKLV(kMeasureValueLimit);
    if (!packet) {
        // The essence lies in a body partition of its own.
        if (essenceBodySID == 0)
            return;
        partition = mReader->nextPartition(partition, essenceBodySID);
        if (!partition)
            return;
        partition->rewind();
        packet = partition->nextBodyKLV(kMeasureValueLimit);
        if (!packet)
            return;
    }
    // The first edit unit begins with the first essence element of the body:
    // a system item, or sound written before the picture, belongs to it as much
    // as the picture does.
    while (packet && !IsEssenceElementKey(packet->key())) {
        packet->value().discard();
        packet = partition->nextBodyKLV(kMeasureValueLimit);
    }
    if (!packet)
        return;

    const std::uint64_t body = partition->bodyAbsoluteOffset();
    const std::uint64_t firstElement = packet->keyAbsoluteOffset() - body;
    // Each content package repeats the element order of the first, so the
    // first edit unit ends where its first key comes again.
    const MXF::SDK::Types::UniversalLabel firstKey = packet->key();
    // Writers number sound elements from 0 or from 1: the tracker gives the
    // element's place in the content package.
    SoundElementTracker tracker;
    std::uint64_t size = 0;
    std::uint64_t firstPictureLength = 0;
    bool picture = false;
    bool soundZero = false;
    bool soundFirst = false;
    std::uint64_t soundOffset = 0;
    std::uint64_t soundStride = 0;
    for (;;) {
        if (IsPictureElementKey(packet.get()) && !picture) {
            picture = true;
            firstPictureLength = packet->length();
        }
        const int track = tracker.Observe(packet.get());
        if (track == 0) {
            soundZero = true;
            soundFirst = !picture;
            soundOffset = packet->keyAbsoluteOffset() - body;
        } else if (track == 1 && soundZero) {
            soundStride = (packet->keyAbsoluteOffset() - soundOffset) - body;
        }
        size += packet->klvLength();
        packet->value().discard();
        packet = partition->nextBodyKLV(kMeasureValueLimit);
        if (!packet || packet->key() == firstKey)
            break;
    }
    // Without a picture there is no layout to read pictures by.
    if (!picture || size == 0)
        return;
    // The next picture element, in the second edit unit.
    while (packet && !IsPictureElementKey(packet.get())) {
        packet->value().discard();
        packet = partition->nextBodyKLV(kMeasureValueLimit);
    }

    mPartition = partition;
    mBodySID = partition->pack().bodySID;
    mFirstElementOffset = firstElement;
    mFirstKey = firstKey;
    mSoundElementOffset = soundOffset;
    mSoundElementStride = soundStride;
    mSoundBeforePicture = soundFirst;
    mEditUnitSize = size;
    if (packet && packet->length() != firstPictureLength && firstPictureLength == packet->length() + kFirstEditUnitExtra &&
        mEditUnitSize > kFirstEditUnitExtra) {
        mEditUnitSize -= kFirstEditUnitExtra;
        mLongerFirstEditUnit = true;
    }
}

bool CustomClipWrappedElementReader::LayoutHolds()
{
    if (!mPartition || mEditUnitSize == 0)
        return false;
    // The second edit unit follows the first by construction; the next ones,
    // when the file has them, must lie where the layout puts them.
    const std::uint64_t extra = mLongerFirstEditUnit ? kFirstEditUnitExtra : 0;
    bool holds = true;
    for (std::uint64_t unit = 2; unit <= kLayoutCheckUnits && holds; ++unit) {
        mPartition->rewind();
        std::uint64_t start = 0;
        if (!UnitBodyPosition(mFirstElementOffset, unit, extra, start) || !GotoBodyPosition(start))
            break;
        // Where the file ends, or a KLV header no longer fits, there is nothing
        // more to look at; anywhere else a KLV must begin.
        constexpr std::uint64_t kSmallestKLV = 17;
        if (mReader->source().remaining() < kSmallestKLV)
            break;
        std::unique_ptr<MXF::SDK::KLV::Packet> packet;
        try {
            packet = mPartition->nextBodyKLV(1);
        } catch (const MXF::SDK::Exceptions::BaseException&) {
            // Bytes that do not read as a KLV: the layout does not hold there.
        }
        holds = packet && packet->keyAbsoluteOffset() == mPartition->bodyAbsoluteOffset() + start &&
                packet->key() == mFirstKey;
    }
    mPartition->rewind();
    return holds;
}

bool CustomClipWrappedElementReader::UnitBodyPosition(std::uint64_t start, std::uint64_t unit, std::uint64_t extra,
                                                      std::uint64_t& position) const
{
    std::uint64_t offset = 0;
    return !__builtin_mul_overflow(mEditUnitSize, unit, &offset) && !__builtin_add_overflow(offset, start, &offset) &&
           !__builtin_add_overflow(offset, extra, &position);
}

bool CustomClipWrappedElementReader::GotoBodyPosition(std::uint64_t position)
{
    return mPartition->gotoBodyRelativePosition(mPartition->pack().bodyOffset + position);
}

CustomClipWrappedVideoElementReader::CustomClipWrappedVideoElementReader(ReaderPointer reader,
                                                                         std::uint32_t essenceBodySID)
    : CustomClipWrappedElementReader(std::move(reader), essenceBodySID)
{
}

bool CustomClipWrappedVideoElementReader::nextEditUnit(std::uint64_t valueLimit, ElementRecord& record)
{
    if (!mPartition || mEditUnitSize == 0)
        return GiveRecord(record);
    mPartition->rewind();
    const std::uint64_t extra = (mLongerFirstEditUnit && mPosition >= 1) ? kFirstEditUnitExtra : 0;
    std::uint64_t unitStart = 0;
    const bool placed = UnitBodyPosition(mFirstElementOffset, mPosition, extra, unitStart) && GotoBodyPosition(unitStart);
    ++mPosition;
    if (!placed)
        return GiveRecord(record);
    std::unique_ptr<MXF::SDK::KLV::Packet> packet = mPartition->nextBodyKLV(valueLimit);
    // The edit unit must begin where the layout says, with the element that
    // began the first one: essence whose edit units differ in size is not read
    // by this layout, and gives nothing rather than another unit's bytes.
    if (!packet || packet->keyAbsoluteOffset() != mPartition->bodyAbsoluteOffset() + unitStart ||
        packet->key() != mFirstKey)
        return GiveRecord(record);
    while (packet && !IsPictureElementKey(packet.get())) {
        packet->value().discard();
        packet = mPartition->nextBodyKLV(valueLimit);
    }
    mRecord.packet = std::move(packet);
    return GiveRecord(record);
}

CustomClipWrappedAudioElementReader::CustomClipWrappedAudioElementReader(ReaderPointer reader,
                                                                         std::uint32_t essenceBodySID)
    : CustomClipWrappedElementReader(std::move(reader), essenceBodySID)
{
}

bool CustomClipWrappedAudioElementReader::nextEditUnit(std::uint64_t valueLimit, ElementRecord& record)
{
    if (mPartition && mEditUnitSize != 0) {
        try {
            // Sound measured after the longer picture of the first edit unit has
            // those bytes in its offset already; sound measured before it has not.
            const std::uint64_t extra =
                mLongerFirstEditUnit && mSoundBeforePicture && mPosition >= 1 ? kFirstEditUnitExtra : 0;
            std::uint64_t element = 0;
            std::uint64_t position = 0;
            if (!__builtin_mul_overflow(std::uint64_t{mElementNumber}, mSoundElementStride, &element) &&
                !__builtin_add_overflow(element, mSoundElementOffset, &element) &&
                UnitBodyPosition(element, mPosition, extra, position) && GotoBodyPosition(position)) {
                std::unique_ptr<MXF::SDK::KLV::Packet> packet = mPartition->nextBodyKLV(valueLimit);
                if (packet)
                    mRecord.packet = std::move(packet);
            }
        } catch (const MXF::SDK::Exceptions::BaseException& error) {
            VEXILO_TRACE(kTraceVexilo, 1)
                << "exception thrown during CustomClipWrappedAudioElementReader::nextEditUnit() for storage frame  "
                << mPosition << " : " << error.message() << TraceEnd;
        }
    }
    ++mPosition;
    return GiveRecord(record);
}

}  // namespace Vexilo
