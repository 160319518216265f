/*
 * Builds an index table by walking the file's partitions from the header onward and collecting the
 * segments that match the wanted stream IDs. Returns null when no segment was collected.
 */
#include "MXF/SDK/IndexTables/IndexTableLoader.h"

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/MXFIO/Reader.h"

namespace MXF {
namespace SDK {
namespace IndexTables {

std::unique_ptr<IndexTable> loadIndexTable(MXFIO::Reader& reader, std::uint32_t indexSID, std::uint32_t bodySID)
{
    auto table = std::make_unique<IndexTable>(indexSID, bodySID);
    for (MXFIO::Partition* p = reader.headerPartition(); p; p = reader.nextPartition(p)) {
        // A partition under another index SID is still scanned if it declares index bytes; the
        // segments themselves are then filtered.
        if (p->pack().indexSID != indexSID && p->pack().indexByteCount == 0)
            continue;
        p->rewind();
        try {
            while (auto packet = p->nextIndexTableSegmentsKLV()) {
                auto segment = std::make_unique<IndexTableSegment>(*packet);
                // A segment with SID 0 is accepted for any requested table. A requested bodySID of
                // 0 turns the body filter off.
                if (segment->indexSID() != indexSID && segment->indexSID() != 0)
                    continue;
                if (bodySID != 0 && segment->bodySID() != bodySID && segment->bodySID() != 0)
                    continue;
                table->add(std::move(segment));
            }
        } catch (const Exceptions::NotEnoughData&) {
            // Leaves the partition loop, keeping the segments collected so far. The two handlers
            // below give up only the rest of the current partition.
            break;
        } catch (const Exceptions::InvalidFormat&) {
            continue;
        } catch (const Exceptions::InvalidIndexSegment&) {
            continue;
        }
    }
    if (table->segmentCount() == 0)
        return nullptr;
    return table;
}

}  // namespace IndexTables
}  // namespace SDK
}  // namespace MXF
