/*
 * Finds the partitions of one body SID on demand and turns essence-stream offsets into file
 * offsets and KLVs. more() appends the next matching partition to a list; fileOffsetOf() extends
 * that list through more() and then searches it. packetAt() works on plain file offsets and uses
 * neither the list nor the body SID, so the caller keeps track of which partition it is in.
 */
#include "EssenceStream.h"

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/Packs/PartitionPack.h"
#include "MXF/SDK/Packs/RandomIndexPack.h"

namespace MXF {
namespace SDK {
namespace MXFIO {

EssenceStream::EssenceStream(Reader& reader, std::uint32_t bodySID) : mReader(reader), mBodySID(bodySID) {}

bool EssenceStream::more()
{
    const std::size_t before = mPartitions.size();
    for (;;) {
        // mLastSeen also advances over partitions of other SIDs, so a later call resumes behind
        // them and does not begin again at the header. When nothing follows it stays put, and the
        // next call asks again from the same place.
        Partition* next = mStarted ? mReader.nextPartition(mLastSeen) : mReader.headerPartition();
        if (!next)
            return mPartitions.size() > before;
        mStarted = true;
        mLastSeen = next;
        // Body SID 0 matches no partition, so a stream made for it stays empty.
        if (next->pack().bodySID == mBodySID && mBodySID != 0) {
            mPartitions.push_back(next);
            return true;
        }
    }
}

bool EssenceStream::fileOffsetOf(std::uint64_t streamOffset, std::uint64_t& fileOffset, std::size_t& partitionIndex)
{
    // Make sure every partition that could hold the offset is known: one that starts
    // beyond it ends the search.
    while (mPartitions.empty() || mPartitions.back()->pack().bodyOffset <= streamOffset) {
        if (!more())
            break;
    }
    // Searching backwards finds the last partition that starts at or below the offset. With body
    // offsets 0, 1000 and 5000, stream offset 1200 gives index 1 and a delta of 200.
    for (std::size_t i = mPartitions.size(); i-- > 0;) {
        const Partition* p = mPartitions[i];
        if (p->pack().bodyOffset <= streamOffset) {
            const std::uint64_t delta = streamOffset - p->pack().bodyOffset;
            if (delta > UINT64_MAX - p->bodyAbsoluteOffset())
                return false;
            fileOffset = p->bodyAbsoluteOffset() + delta;
            partitionIndex = i;
            return true;
        }
    }
    return false;
}

std::unique_ptr<KLV::Packet> EssenceStream::packetAt(std::uint64_t& offset, bool& cut, std::uint64_t memoryLimit,
                                                     bool allowTruncated)
{
    cut = false;
    KLV::Reader& klv = mReader.klvReader();
    const bool wasAllowed = klv.truncatedValuesAllowed();
    klv.setTruncatedValuesAllowed(allowTruncated);
    // The KLV reader is shared, so its setting is put back on each way out, including exceptions
    // that are not caught here.
    struct Restore {
        KLV::Reader& klv;
        bool allowed;
        ~Restore() { klv.setTruncatedValuesAllowed(allowed); }
    } restore{klv, wasAllowed};
    for (;;) {
        std::unique_ptr<KLV::Packet> packet;
        try {
            packet = klv.readKLVAt(offset, memoryLimit);
        } catch (const Exceptions::NotEnoughData&) {
            cut = true;
            return nullptr;
        } catch (const Exceptions::InvalidFormat&) {
            // No KLV here (zeros a writer has not overwritten yet, or damage): the
            // essence there is ends, as it does inside a cut KLV.
            cut = true;
            return nullptr;
        }
        if (!packet)
            return nullptr;
        const auto& key = packet->key();
        if (Packs::isPartitionPack(key) || Packs::isRandomIndexPack(key))
            return nullptr;
        if (KLV::isFill(key) || KLV::isIndexTableSegment(key)) {
            // The caller's offset moves with the skip, so on return it names the key of the
            // packet, or the spot where reading stopped.
            offset = packet->endAbsoluteOffset();
            continue;
        }
        return packet;
    }
}

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
