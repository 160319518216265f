#pragma once
#include <cstdint>
#include <memory>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/KLV/Packet.h"
#include "MXF/SDK/Packs/PartitionPack.h"

namespace MXF {
namespace SDK {
namespace MXFIO {

class Reader;

// One partition of a file, as its reader found it. The reader owns it; the pointer
// stays valid as long as the reader lives.
//
// Layout: the partition pack, any fill that aligns it, the header metadata
// (HeaderByteCount bytes), the index table area (IndexByteCount bytes) and then the
// essence of the body up to the next partition pack.
class MXFSDK_API Partition {
public:
    Partition(Reader& reader, std::uint64_t absoluteOffset, Packs::PartitionPack pack);
    ~Partition();
    Partition(const Partition&) = delete;
    Partition& operator=(const Partition&) = delete;

    const Packs::PartitionPack& pack() const { return mPack; }
    Reader& reader() const { return mReader; }

    // File offset of the pack's key (ThisPartition plus any run-in before the header).
    std::uint64_t partitionAbsoluteOffset() const { return mOffset; }
    // First byte after the pack and the fill that follows it.
    std::uint64_t metadataAbsoluteOffset() const { return mMetadataOffset; }
    // Where the header metadata ends and the index table area begins.
    std::uint64_t indexTableAbsoluteOffset() const { return mIndexOffset; }
    // Where the essence of the body begins: the byte that the pack's BodyOffset names.
    std::uint64_t bodyAbsoluteOffset() const { return mBodyOffset; }
    bool hasHeaderMetadata() const { return mPack.headerByteCount > 0; }

    // Puts the body and index cursors back at their starts and seeks the source to
    // the body.
    void rewind();
    // Seeks to an essence-stream offset of this partition's body (an index table's
    // StreamOffset): bodyAbsoluteOffset + (x - BodyOffset). Answers false, moving
    // nothing, when x lies before the partition's BodyOffset.
    bool gotoBodyRelativePosition(std::uint64_t streamOffset);
    // The next KLV of the body, fill and index segments left out; null at the next
    // partition pack, the RIP or the end of the source. The source stands at the
    // packet's value afterwards; the cursor moves past the whole packet.
    std::unique_ptr<KLV::Packet> nextBodyKLV(std::uint64_t memoryLimit = 0);
    // The first (after construction or rewind) and then each next index table
    // segment KLV of the partition's index area; null when there is none left. The
    // area is the IndexByteCount bytes after the header metadata; when a writer left
    // IndexByteCount 0 the segments that directly follow the header metadata are
    // taken. Throws Exceptions::InvalidFormat when the area holds something else than
    // index segments and fill, or a KLV that crosses its end.
    std::unique_ptr<KLV::Packet> nextIndexTableSegmentsKLV(std::uint64_t memoryLimit = 0);
    // The end test for reading the index area KLV by KLV: true once `nextKeyOffset`
    // (where the next KLV would start) reaches the end of the area.
    bool indexTableAreaFinished(std::uint64_t nextKeyOffset) const;
    std::uint64_t indexTableAreaEnd() const { return mIndexOffset + mPack.indexByteCount; }

    // Re-reads the pack from the file (a writer may rewrite it in place, as the
    // header partition's pack is when a growing file is closed). Answers false when
    // there is no longer a valid pack at that offset; the old values stay then.
    bool refresh();

private:
    friend class Reader;
    void setPack(Packs::PartitionPack pack);
    void computeOffsets();

    Reader& mReader;
    std::uint64_t mOffset;
    Packs::PartitionPack mPack;
    std::uint64_t mMetadataOffset = 0;
    std::uint64_t mIndexOffset = 0;
    std::uint64_t mBodyOffset = 0;
    std::uint64_t mBodyCursor = 0;
    std::uint64_t mIndexCursor = 0;
};

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
