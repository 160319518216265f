/*
 * Yields index segments in two phases. Next asks the partition until that throws InvalidFormat,
 * then turns to NextRaw, which parses KLVs straight from the reader's source, and does not turn
 * back. Next also keeps the end of each packet it hands out, so that the second phase can start
 * behind it. Once it has returned null it goes on returning null.
 */
#include "index/PartitionSegmentReader.h"

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/MXFIO/Partition.h"
#include "MXF/SDK/Packs/PartitionPack.h"
#include "MXF/SDK/Packs/RandomIndexPack.h"
#include "index/CustomReader.h"

namespace Vexilo {

namespace Exceptions = MXF::SDK::Exceptions;
using MXF::SDK::KLV::Packet;

PartitionSegmentReader::PartitionSegmentReader(CustomReader& reader, MXF::SDK::MXFIO::Partition& partition)
    : mReader(reader), mPartition(partition)
{
    mPartition.rewind();
}

std::unique_ptr<Packet> PartitionSegmentReader::Next()
{
    if (mDone)
        return nullptr;
    std::unique_ptr<Packet> klv;
    if (!mRaw) {
        try {
            klv = mPartition.nextIndexTableSegmentsKLV();
        } catch (const Exceptions::InvalidFormat&) {
            // What the library handed out before it refused the area is taken
            // already: reading goes on after it.
            mRaw = true;
            // 0 stands for nothing handed out yet, which works because a packet's end lies after
            // its key and so is above 0.
            mRawNext = mTakenEnd ? mTakenEnd : mPartition.indexTableAbsoluteOffset();
        }
    }
    if (mRaw)
        klv = NextRaw();
    if (!klv) {
        mDone = true;
        return nullptr;
    }
    const std::int64_t keyOffset = static_cast<std::int64_t>(klv->keyAbsoluteOffset());
    // Only the packet just before is compared; the initial -1 matches no real offset, so the first
    // one passes.
    if (keyOffset == mPreviousKeyOffset) {
        mRepeated = true;
        mDone = true;
        return nullptr;
    }
    mPreviousKeyOffset = keyOffset;
    mTakenEnd = klv->endAbsoluteOffset();
    return klv;
}

std::unique_ptr<Packet> PartitionSegmentReader::NextRaw()
{
    const bool bounded = mPartition.pack().indexByteCount > 0;
    auto& source = mReader.source();
    for (;;) {
        if (bounded && mPartition.indexTableAreaFinished(mRawNext))
            return nullptr;
        // The source is shared with the reader and may have been moved between calls, so each
        // round seeks to the kept offset.
        source.seek(mRawNext);
        std::unique_ptr<Packet> klv;
        try {
            std::uint64_t consumed = 0;
            klv = mReader.klvReader().nextKLV(consumed, kRawValueLimit);
        } catch (const Exceptions::NotEnoughData&) {
            return nullptr;
        } catch (const Exceptions::InvalidFormat&) {
            return nullptr;
        } catch (const Exceptions::InvalidLength&) {
            return nullptr;
        }
        if (!klv)
            return nullptr;
        const auto& key = klv->key();
        // A pack here means the declared area was wrong: the partition ends.
        if (MXF::SDK::Packs::isPartitionPack(key) || MXF::SDK::Packs::isRandomIndexPack(key))
            return nullptr;
        // Moved on before the key is judged, so that both continue paths start behind this KLV
        // instead of reading it again.
        mRawNext = klv->endAbsoluteOffset();
        if (MXF::SDK::KLV::isFill(key))
            continue;
        if (!MXF::SDK::KLV::isIndexTableSegment(key)) {
            if (!bounded)
                return nullptr;
            continue;
        }
        if (klv->length() > kRawValueLimit)
            return nullptr;
        return klv;
    }
}

}  // namespace Vexilo
