#pragma once
#include <cstdint>
#include <vector>

#include "MXF/SDK/DataIO/DataSink.h"
#include "MXF/SDK/Export.h"
#include "MXF/SDK/Packs/PartitionPack.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace MXF {
namespace SDK {
namespace IndexTables {
class IndexTableSegment;
}
namespace MXFIO {

// Writes an MXF file partition by partition and keeps every pack it wrote, so that
// fields known only later (the footer offset, byte counts, a partition's final
// status) can be written back into them. Offsets count from the sink's offset 0.
class MXFSDK_API Creator {
public:
    // kag: the grid the header metadata, the index and the essence of each partition
    // are aligned to with fill (1: no fill).
    Creator(DataIO::RandomAccessDataSink& sink, std::uint32_t kag = 1);
    ~Creator();

    // Starts a partition at the sink's position: the pack's ThisPartition,
    // PreviousPartition and KAGSize are filled in, the pack is written and the fill
    // after it. Answers the partition's offset.
    std::uint64_t beginPartition(Packs::PartitionPack pack);
    // Bytes of the open partition's header metadata, then fill; counted in its
    // HeaderByteCount.
    void writeHeaderMetadata(const std::uint8_t* bytes, std::uint64_t size);
    // One index table segment; the segments of a partition and the fill after them
    // are counted in its IndexByteCount, and the pack takes the segment's IndexSID.
    void writeIndexSegment(const IndexTables::IndexTableSegment& segment);
    // Closes the index area of the open partition with fill.
    void endIndex();
    // Raw essence bytes (KLVs the caller made) into the open partition's body.
    void writeEssence(const std::uint8_t* bytes, std::uint64_t size);
    // Writes the footer's offset into every recorded pack (when `footerOffset` is
    // not 0), then every pack again.
    void finish(std::uint64_t footerOffset);
    // A random index pack of every partition written.
    void writeRandomIndexPack();

    std::uint64_t position() { return mSink.absoluteOffset(); }
    const std::vector<Packs::PartitionPack>& partitions() const { return mPacks; }
    // The recorded pack of the partition at an offset, or null; change it and call
    // updatePartition to write it back.
    Packs::PartitionPack* partitionAt(std::uint64_t offset);
    // Writes the recorded pack at an offset back into the file; with `setFooter`, the
    // footer offset known so far goes into it first. False when no pack was written there.
    bool updatePartition(std::uint64_t offset, bool setFooter);

private:
    void rewrite(const Packs::PartitionPack& pack);

    DataIO::RandomAccessDataSink& mSink;
    std::uint32_t mKAG;
    std::vector<Packs::PartitionPack> mPacks;
    std::uint64_t mFooterOffset = 0;
    bool mInIndex = false;
    std::uint64_t mIndexStart = 0;
};

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
