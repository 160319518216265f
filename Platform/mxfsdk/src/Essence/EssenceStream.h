#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "MXF/SDK/KLV/Packet.h"
#include "MXF/SDK/MXFIO/Reader.h"

namespace MXF {
namespace SDK {
namespace MXFIO {

// The essence of one body SID: its partitions in file order and the KLVs of their
// bodies. Partitions are found as the file is read, so a file that grows shows the
// partitions written meanwhile.
class EssenceStream {
public:
    EssenceStream(Reader& reader, std::uint32_t bodySID);

    Reader& reader() const { return mReader; }
    std::uint32_t bodySID() const { return mBodySID; }

    // Number of essence partitions found so far; more() looks for one after them.
    std::size_t partitionCount() const { return mPartitions.size(); }
    Partition* partition(std::size_t i) const { return mPartitions[i]; }
    bool more();

    // The file position of an essence-stream offset: in the last partition whose
    // BodyOffset is at or below it. False when no partition of the body holds it.
    bool fileOffsetOf(std::uint64_t streamOffset, std::uint64_t& fileOffset, std::size_t& partitionIndex);

    // The KLV at a file offset inside the body of partition `partitionIndex`, fill and
    // index segments skipped (offset moves past them). Null at a partition pack, the
    // RIP or the end of the data; `cut` tells that the data ended inside a KLV or at
    // bytes that begin no KLV.
    std::unique_ptr<KLV::Packet> packetAt(std::uint64_t& offset, bool& cut, std::uint64_t memoryLimit = 0,
                                          bool allowTruncated = false);

private:
    Reader& mReader;
    std::uint32_t mBodySID;
    std::vector<Partition*> mPartitions;
    Partition* mLastSeen = nullptr;  // last partition of any SID examined
    bool mStarted = false;
};

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
