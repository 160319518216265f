/*
 * Serves picture and sound elements by looking up each edit unit's packet in an index table, one
 * unit per call. Both readers empty the shared record, fill in what the table returns and hand it
 * on through GiveRecord, so nothing of an earlier unit stays in it.
 */
#include "index/ElementReadersIndexBased.h"

#include <limits>
#include <utility>

#include "index/IndexTable.h"

namespace Vexilo {
namespace {

// The index table is read with signed 32-bit positions: later ones are not there.
bool IsTablePosition(std::uint64_t position) { return position <= std::numeric_limits<std::int32_t>::max(); }

}  // namespace

// The base copies the pointer before the member takes it over: bases are initialised first, so the
// move cannot empty what the base receives.
CustomIndexBasedElementReader::CustomIndexBasedElementReader(std::shared_ptr<CustomReader> reader,
                                                             std::shared_ptr<IndexTable> table)
    : CustomElementReader(reader), mCustomReader(std::move(reader)), mIndexTable(std::move(table))
{
}

bool CustomIndexBasedElementReader::nextEditUnit(std::uint64_t, ElementRecord& record)
{
    // Stepping on before any check means a unit that cannot be looked up is passed over, not asked
    // for again.
    const std::uint64_t position = mPosition;
    ++mPosition;
    mRecord.reset();
    if (!mCustomReader || !mIndexTable || !IsTablePosition(position))
        return GiveRecord(record);
    std::uint8_t flags = 0;
    std::uint32_t keyFrameDistance = 0;
    mRecord.packet =
        mIndexTable->GetVideoPacket(*mCustomReader, static_cast<std::int64_t>(position), flags, keyFrameDistance);
    mRecord.flags = flags;
    // The low byte is read as signed: 0xFFFFFFFD gives 0xFD, which is -3.
    mRecord.keyFrameOffset = static_cast<std::int8_t>(keyFrameDistance & 0xFF);
    return GiveRecord(record);
}

CustomIndexBasedAudioElementReader::CustomIndexBasedAudioElementReader(std::shared_ptr<CustomReader> reader,
                                                                       std::shared_ptr<IndexTable> table,
                                                                       std::uint64_t editUnitOffset)
    : CustomElementReader(reader),
      mCustomReader(std::move(reader)),
      mIndexTable(std::move(table)),
      mEditUnitOffset(editUnitOffset)
{
}

bool CustomIndexBasedAudioElementReader::nextEditUnit(std::uint64_t, ElementRecord& record)
{
    mRecord.reset();
    if (!mCustomReader || !mIndexTable || mPosition >= mIndexTable->GetDuration()) {
        // The position stays put here, so a call made after the duration has grown resumes at this
        // unit.
        record.reset();
        return false;
    }
    const std::uint64_t position = mEditUnitOffset + mPosition;
    ++mPosition;
    if (!IsTablePosition(position))
        return GiveRecord(record);
    mRecord.packet = mIndexTable->GetAudioPacket(*mCustomReader, static_cast<std::int64_t>(position), mElementNumber);
    return GiveRecord(record);
}

}  // namespace Vexilo
