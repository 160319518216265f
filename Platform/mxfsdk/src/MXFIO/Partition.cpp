/*
 * Works out where the areas of one partition begin and steps through the KLV packets in them.
 * setPack() derives the metadata, index and body offsets and sets two cursors, one for the body
 * and one for index segments. Each walk reads at its own cursor and then moves it past the packet,
 * so the two can be interleaved although they share the reader's source. refresh() rereads the
 * pack and resets the cursors only if the layout changed.
 */
#include "MXF/SDK/MXFIO/Partition.h"

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/MXFIO/Reader.h"
#include "MXF/SDK/Packs/RandomIndexPack.h"

namespace MXF {
namespace SDK {
namespace MXFIO {

Partition::Partition(Reader& reader, std::uint64_t absoluteOffset, Packs::PartitionPack pack)
    : mReader(reader), mOffset(absoluteOffset)
{
    setPack(std::move(pack));
}

Partition::~Partition() = default;

void Partition::setPack(Packs::PartitionPack pack)
{
    mPack = std::move(pack);
    computeOffsets();
    mBodyCursor = mBodyOffset;
    mIndexCursor = mIndexOffset;
}

void Partition::computeOffsets()
{
    const std::uint64_t packEnd = mOffset + mPack.packLength();
    mMetadataOffset = mReader.skipFill(packEnd);
    // HeaderByteCount counts from the first byte after the pack's alignment fill for
    // most writers; some count the fill too. Take the reading under which a KLV
    // starts where the header metadata ends.
    const std::uint64_t hbc = mPack.headerByteCount;
    mIndexOffset = mMetadataOffset + hbc;
    // The second reading is taken only if the first finds no key and the second does; if neither
    // does, the first stands. With the pack ending at 200, the fill at 512 and a count of 1000,
    // offset 1512 is tried first and then 1200.
    if (hbc && mMetadataOffset != packEnd && !mReader.looksLikeKey(mIndexOffset) &&
        mReader.looksLikeKey(packEnd + hbc))
        mIndexOffset = packEnd + hbc;
    mBodyOffset = mIndexOffset + mPack.indexByteCount;
}

bool Partition::refresh()
{
    auto pack = mReader.readPack(mOffset);
    if (!pack)
        return false;
    const bool changed = pack->key() != mPack.key() || pack->headerByteCount != mPack.headerByteCount ||
                         pack->indexByteCount != mPack.indexByteCount || pack->packLength() != mPack.packLength();
    if (changed) {
        setPack(std::move(*pack));
    } else {
        // Same layout: keep the cursors, take the new field values.
        mPack = std::move(*pack);
    }
    return true;
}

void Partition::rewind()
{
    mBodyCursor = mBodyOffset;
    mIndexCursor = mIndexOffset;
    mReader.source().seek(mBodyOffset);
}

bool Partition::gotoBodyRelativePosition(std::uint64_t streamOffset)
{
    if (streamOffset < mPack.bodyOffset)
        return false;
    // The pack's bodyOffset is the stream position at which this partition's body starts. With
    // bodyOffset 5000 and the body at file offset 20000, stream position 5300 gives delta 300 and
    // file offset 20300.
    const std::uint64_t delta = streamOffset - mPack.bodyOffset;
    if (delta > UINT64_MAX - mBodyOffset)
        return false;
    mBodyCursor = mBodyOffset + delta;
    mReader.source().seek(mBodyCursor);
    return true;
}

std::unique_ptr<KLV::Packet> Partition::nextBodyKLV(std::uint64_t memoryLimit)
{
    auto& source = mReader.source();
    for (;;) {
        std::unique_ptr<KLV::Packet> packet;
        try {
            // Only InvalidFormat counts as the end of the body. NotEnoughData goes on to the
            // caller, so a packet cut short is not mistaken for a finished body.
            packet = mReader.klvReader().readKLVAt(mBodyCursor, memoryLimit);
        } catch (const Exceptions::InvalidFormat&) {
            return nullptr;  // no KLV here: the body's essence ends
        }
        if (!packet)
            return nullptr;
        const auto& key = packet->key();
        if (Packs::isPartitionPack(key) || Packs::isRandomIndexPack(key)) {
            // Reading the header moved the source, so it is put back to the start of the pack. The
            // cursor has not moved, and a repeated call stops here again.
            source.seek(mBodyCursor);
            return nullptr;
        }
        // This has to come before the filter below, or a fill packet would be read again forever.
        mBodyCursor = packet->endAbsoluteOffset();
        if (KLV::isFill(key) || KLV::isIndexTableSegment(key))
            continue;
        return packet;
    }
}

std::unique_ptr<KLV::Packet> Partition::nextIndexTableSegmentsKLV(std::uint64_t memoryLimit)
{
    auto& source = mReader.source();
    const bool bounded = mPack.indexByteCount > 0;
    const std::uint64_t end = indexTableAreaEnd();
    for (;;) {
        if (bounded && mIndexCursor >= end)
            return nullptr;
        auto packet = mReader.klvReader().readKLVAt(mIndexCursor, memoryLimit);
        if (!packet)
            return nullptr;
        const auto& key = packet->key();
        const bool segment = KLV::isIndexTableSegment(key);
        const bool fill = KLV::isFill(key);
        if (!bounded) {
            // Without an IndexByteCount, the index is whatever segments follow the
            // header metadata directly.
            if (!segment && !fill) {
                source.seek(mIndexCursor);
                return nullptr;
            }
        } else {
            // A packet that ends exactly at the area's end is still inside it.
            if (packet->endAbsoluteOffset() > end)
                throw Exceptions::InvalidFormat("KLV at " + std::to_string(mIndexCursor) +
                                                    " crosses the end of the index table area",
                                                __FILE__, __LINE__);
            if (!segment && !fill)
                throw Exceptions::InvalidFormat("KLV " + key.toString() + " inside the index table area", __FILE__,
                                                __LINE__);
        }
        // The cursor moves only after the checks, so after a throw it still stands at the packet
        // that failed them. Fill is stepped over and the loop goes on to the next segment.
        mIndexCursor = packet->endAbsoluteOffset();
        if (segment)
            return packet;
    }
}

bool Partition::indexTableAreaFinished(std::uint64_t nextKeyOffset) const { return nextKeyOffset >= indexTableAreaEnd(); }

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
