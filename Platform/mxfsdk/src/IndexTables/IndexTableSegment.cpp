/*
 * Wraps one IndexSegmentData as an editable index table segment, either started empty or decoded
 * from bytes or a packet. Setters store a value and mark its tag, which makes the encoder write
 * the item. Entries, slice offsets and pos tables are three parallel arrays, so methods that
 * change entries or counts must keep all three in step. The position queries use the start and
 * duration together with either a fixed edit unit size or the entry array.
 */
#include "MXF/SDK/IndexTables/IndexTableSegment.h"

#include "MXF/SDK/DataIO/DataSink.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/KLV/Packet.h"

namespace MXF {
namespace SDK {
namespace IndexTables {

using namespace IndexTags;

// Both arrays and the pos table count are not listed, so a new segment leaves them out until
// something marks them.
IndexTableSegment::IndexTableSegment()
{
    mData.itemOrder = {kInstanceUID, kIndexEditRate, kIndexStartPosition, kIndexDuration,
                       kEditUnitByteCount, kIndexSID, kBodySID, kSliceCount};
}

IndexTableSegment::IndexTableSegment(const std::uint8_t* value, std::size_t length)
{
    decodeIndexSegment(value, length, mData);
}

namespace {

// Far above the largest segment a 2-byte item length allows (16 arrays of 64 KiB);
// a bigger value is no index segment and is not read into memory.
constexpr std::uint64_t kMaximumSegmentValue = 16u << 20;

}  // namespace

IndexTableSegment::IndexTableSegment(KLV::Packet& packet)
{
    if (!KLV::isIndexTableSegment(packet.key()))
        throw Exceptions::InvalidFormat("not an index table segment: " + packet.key().toString(), __FILE__, __LINE__);
    // Checked before the buffer is allocated, so a huge declared length cannot cause a huge
    // allocation.
    if (packet.length() > kMaximumSegmentValue)
        throw Exceptions::InvalidFormat("index table segment value too large", __FILE__, __LINE__);
    KLV::Value& value = packet.value();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(packet.length()));
    // The value may have been read before, so reading restarts at its first byte.
    value.setPosition(0);
    value.readValue(bytes.data(), bytes.size());
    decodeIndexSegment(bytes.data(), bytes.size(), mData);
}

// The segment is built completely in memory first, so an encoding error throws before anything
// reaches the sink.
std::uint64_t IndexTableSegment::serialize(DataIO::DataSink& sink) const
{
    const std::vector<std::uint8_t> klv = serialize();
    return sink.write(klv.data(), klv.size());
}

void IndexTableSegment::setInstanceUID(const Types::UUID& id)
{
    std::copy(id.data(), id.data() + 16, mData.instanceUID.begin());
    mData.mark(kInstanceUID);
}

void IndexTableSegment::setIndexEditRate(const Types::Rational& rate)
{
    mData.editRateNumerator = rate.numerator;
    mData.editRateDenominator = rate.denominator;
    mData.mark(kIndexEditRate);
}

void IndexTableSegment::setIndexStartPosition(Types::Position position)
{
    mData.startPosition = position;
    mData.mark(kIndexStartPosition);
}

void IndexTableSegment::setIndexDuration(Types::Length duration)
{
    mData.duration = duration;
    mData.mark(kIndexDuration);
}

void IndexTableSegment::setEditUnitByteCount(std::uint32_t count)
{
    mData.editUnitByteCount = count;
    mData.mark(kEditUnitByteCount);
}

void IndexTableSegment::setIndexSID(std::uint32_t sid)
{
    mData.indexSID = sid;
    mData.mark(kIndexSID);
}

void IndexTableSegment::setBodySID(std::uint32_t sid)
{
    mData.bodySID = sid;
    mData.mark(kBodySID);
}

// Rebuilds the flat array for the new number of slices per entry. Going from 1 to 2 slices turns
// {a, b} into {a, 0, b, 0}; going down drops the last slices of each entry.
void IndexTableSegment::setSliceCount(std::uint8_t count)
{
    const std::size_t n = mData.entries.size();
    std::vector<std::uint32_t> slices(n * count, 0);
    // The old count is still needed here as the stride for reading, so sliceCount is updated only
    // after the copy.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t s = 0; s < count && s < mData.sliceCount; ++s)
            slices[i * count + s] = mData.sliceOffsets[i * mData.sliceCount + s];
    mData.sliceOffsets.swap(slices);
    mData.sliceCount = count;
    mData.mark(kSliceCount);
}

// Works like setSliceCount, but with two numbers per value. Going from 1 to 2 values moves the
// second entry's first number from index 2 to index 4, and added values read as 0/0.
void IndexTableSegment::setPosTableCount(std::uint8_t count)
{
    const std::size_t n = mData.entries.size();
    std::vector<std::int32_t> pos(n * count * 2, 0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t p = 0; p < 2u * count && p < 2u * mData.posTableCount; ++p)
            pos[i * count * 2 + p] = mData.posTables[i * mData.posTableCount * 2 + p];
    mData.posTables.swap(pos);
    mData.posTableCount = count;
    mData.mark(kPosTableCount);
}

const DeltaEntry& IndexTableSegment::deltaEntry(std::size_t i) const
{
    if (i >= mData.deltaEntries.size())
        throw Exceptions::InvalidIndexSegment("delta entry index out of range", __FILE__, __LINE__);
    return mData.deltaEntries[i];
}

void IndexTableSegment::addDeltaEntry(const DeltaEntry& entry)
{
    mData.deltaEntries.push_back(entry);
    mData.mark(kDeltaEntryArray);
}

void IndexTableSegment::checkEntry(std::size_t i) const
{
    if (i >= mData.entries.size())
        throw Exceptions::InvalidIndexSegment("index entry out of range", __FILE__, __LINE__);
}

// Gathers the entry from the three arrays into a copy, so changing the result does not change the
// segment.
IndexEntry IndexTableSegment::indexEntry(std::size_t i) const
{
    checkEntry(i);
    const IndexEntryCore& c = mData.entries[i];
    IndexEntry e;
    e.temporalOffset = c.temporalOffset;
    e.keyFrameOffset = c.keyFrameOffset;
    e.flags = c.flags;
    e.streamOffset = c.streamOffset;
    const std::size_t nsl = mData.sliceCount;
    e.sliceOffsets.assign(mData.sliceOffsets.begin() + i * nsl, mData.sliceOffsets.begin() + (i + 1) * nsl);
    for (std::size_t p = 0; p < mData.posTableCount; ++p)
        e.posTable.push_back(posTableValue(i, p));
    return e;
}

const IndexEntryCore& IndexTableSegment::entryCore(std::size_t i) const
{
    checkEntry(i);
    return mData.entries[i];
}

// Gives direct access to the stored fixed fields. Inserting or removing entries may invalidate the
// reference.
IndexEntryCore& IndexTableSegment::entryCore(std::size_t i)
{
    checkEntry(i);
    return mData.entries[i];
}

std::uint32_t IndexTableSegment::sliceOffset(std::size_t entry, std::size_t slice) const
{
    checkEntry(entry);
    if (slice >= mData.sliceCount)
        throw Exceptions::InvalidIndexSegment("slice out of range", __FILE__, __LINE__);
    // With 3 slices per entry, slice 1 of entry 2 is at 2 * 3 + 1 = 7.
    return mData.sliceOffsets[entry * mData.sliceCount + slice];
}

Types::Rational IndexTableSegment::posTableValue(std::size_t entry, std::size_t index) const
{
    checkEntry(entry);
    if (index >= mData.posTableCount)
        throw Exceptions::InvalidIndexSegment("pos table index out of range", __FILE__, __LINE__);
    // With 2 values per entry, value 1 of entry 3 is at (3 * 2 + 1) * 2 = 14, and its denominator
    // is at 15.
    const std::size_t at = (entry * mData.posTableCount + index) * 2;
    return {mData.posTables[at], mData.posTables[at + 1]};
}

// Removes the entry's share of all three arrays; skipping one would shift the data of every later
// entry and make encoding fail on the size check. The start position and duration are left as they
// are, and the array stays marked even when it becomes empty.
void IndexTableSegment::removeIndexEntry(std::size_t i)
{
    checkEntry(i);
    const std::size_t nsl = mData.sliceCount;
    const std::size_t npe = 2u * mData.posTableCount;
    mData.entries.erase(mData.entries.begin() + i);
    mData.sliceOffsets.erase(mData.sliceOffsets.begin() + i * nsl, mData.sliceOffsets.begin() + (i + 1) * nsl);
    mData.posTables.erase(mData.posTables.begin() + i * npe, mData.posTables.begin() + (i + 1) * npe);
}

void IndexTableSegment::insertIndexEntry(std::size_t i, const IndexEntry& entry)
{
    // An index equal to the entry count is allowed and appends.
    if (i > mData.entries.size())
        throw Exceptions::InvalidIndexSegment("index entry insertion point out of range", __FILE__, __LINE__);
    // The counts must be set before entries are added, since an entry has to bring exactly that
    // many values. Both checks come before any change, so a refused entry leaves the segment as it
    // was.
    if (entry.sliceOffsets.size() != mData.sliceCount || entry.posTable.size() != mData.posTableCount)
        throw Exceptions::InvalidIndexSegment("entry does not match the segment's slice and pos table counts", __FILE__,
                                              __LINE__);
    IndexEntryCore c;
    c.temporalOffset = entry.temporalOffset;
    c.keyFrameOffset = entry.keyFrameOffset;
    c.flags = entry.flags;
    c.streamOffset = entry.streamOffset;
    mData.entries.insert(mData.entries.begin() + i, c);
    mData.sliceOffsets.insert(mData.sliceOffsets.begin() + i * mData.sliceCount, entry.sliceOffsets.begin(),
                              entry.sliceOffsets.end());
    // Flattens the rationals into numerator and denominator pairs, the form in which posTables
    // stores them.
    std::vector<std::int32_t> pos;
    for (const Types::Rational& r : entry.posTable) {
        pos.push_back(r.numerator);
        pos.push_back(r.denominator);
    }
    mData.posTables.insert(mData.posTables.begin() + i * 2u * mData.posTableCount, pos.begin(), pos.end());
    mData.mark(kIndexEntryArray);
}

// Gives the position just after the last one covered. A negative duration counts as 0.
Types::Position IndexTableSegment::endPosition() const
{
    Types::Position end;
    // Decoding limits the range of both numbers, but the setters do not, so the sum can still
    // overflow and is then held at the largest value.
    if (__builtin_add_overflow(mData.startPosition, mData.duration > 0 ? mData.duration : 0, &end))
        return INT64_MAX;
    return end;
}

bool IndexTableSegment::contains(Types::Position position) const
{
    if (position < mData.startPosition)
        return false;
    // A duration of 0 here means open-ended: every position from the start onward belongs to the
    // segment.
    if (isCBE() && mData.duration == 0)
        return true;
    if (mData.duration <= 0)
        return false;
    // Unsigned: the difference of two file-controlled positions may exceed int64.
    return std::uint64_t(position) - std::uint64_t(mData.startPosition) < std::uint64_t(mData.duration);
}

// Leaves offset unchanged when it returns false.
bool IndexTableSegment::streamOffsetOf(Types::Position position, std::uint64_t& offset) const
{
    if (!contains(position))
        return false;
    const std::uint64_t k = std::uint64_t(position) - std::uint64_t(mData.startPosition);
    if (isCBE()) {
        offset = k * mData.editUnitByteCount;
        return true;
    }
    // The duration may promise more positions than there are stored entries, so contains alone
    // does not make the index valid.
    if (k >= mData.entries.size())
        return false;
    offset = mData.entries[k].streamOffset;
    return true;
}

}  // namespace IndexTables
}  // namespace SDK
}  // namespace MXF
