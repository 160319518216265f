#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "MXF/SDK/DataIO/DataSource.h"
#include "MXF/SDK/Export.h"
#include "MXF/SDK/KLV/Reader.h"
#include "MXF/SDK/MXFIO/Partition.h"
#include "MXF/SDK/MetaMetadata/Dictionary.h"
#include "MXF/SDK/Packs/RandomIndexPack.h"
#include "MXF/SDK/Templates/SharedPtr.h"

namespace MXF {
namespace SDK {
namespace MXFIO {

// Partition navigation over one MXF file. Every query answers null when the
// partition asked for is absent or lies past either end of the file; partitions come
// in file order. Navigation works with or without a random index pack: without one
// it follows the header's FooterPartition, each pack's PreviousPartition, or walks
// the file KLV by KLV (values are skipped, never read).
//
// Offsets given to and taken from packs (ThisPartition, RIP entries, the argument of
// partitionAtOffset) count from the header partition; partitionAbsoluteOffset counts
// from the start of the file. They differ only for a file with a run-in.
//
// The reader never remembers the file's size, so a file being written is seen as far
// as it currently reaches. Exceptions of the data source pass through unchanged;
// partitions that cannot be read (cut or damaged bytes) count as absent.
class MXFSDK_API Reader {
public:
    // `blockSize` is the chunk size of backward searches and header probing.
    Reader(DataIO::RandomAccessDataSource& source, Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
           std::uint32_t blockSize = 65536);
    virtual ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    DataIO::RandomAccessDataSource& source() const { return mSource; }
    KLV::Reader& klvReader() { return mKLV; }
    const Templates::SharedPtr<MetaMetadata::Dictionary>& dictionary() const { return mDictionary; }
    // Bytes before the header partition (a run-in of up to 64 KiB is allowed).
    std::uint64_t runInLength();

    // The header partition; its pack is read afresh on each call so a header that a
    // writer rewrote in place is seen.
    Partition* headerPartition();
    // The footer partition: from the RIP, the header's FooterPartition or the last
    // partition of the file.
    Partition* footerPartition();
    // The last partition of the file.
    Partition* lastPartition();
    // The last partition whose pack lies within the last `searchLimit` bytes, found
    // by searching backwards for a pack; nothing before that range is read.
    Partition* lastPartition(std::uint64_t searchLimit);
    // The footer the header pack points at; null when its FooterPartition is 0 (a
    // file still being written) or when no footer pack is there.
    Partition* lastPartitionFromHeaderFooterOffset();
    Partition* partitionAtOffset(std::uint64_t offset);
    Partition* nextPartition(const Partition* partition);
    Partition* nextPartition(const Partition* partition, std::uint32_t bodySID);
    Partition* previousPartition(const Partition* partition);
    Partition* previousPartition(const Partition* partition, std::uint32_t bodySID);
    // Final metadata is the header metadata of a closed partition (complete or not).
    // The first such partition from the start, or the first from the end (where a
    // closed and complete header stands for the copies that can only repeat it).
    Partition* firstPartitionWithFinalMetadata();
    Partition* backwardFirstPartitionWithFinalMetadata();

    // Reads the file's own random index pack. Answers false, and keeps navigating
    // without one, when the file does not end with a valid pack (a growing or cut
    // file); only the last bytes of the file are read.
    bool loadRIP();
    // The pack in use, or null.
    const Packs::RandomIndexPack* rip() const { return mRIP.get(); }

protected:
    // Adopts a pack built elsewhere (for example by scanning the file). An empty pack
    // (or none) is refused: the answer is false and navigation stays as it was.
    bool loadRIP(std::unique_ptr<Packs::RandomIndexPack> pack);

private:
    friend class Partition;
    // Reads the pack at a file offset; null when there is no valid pack there.
    Partition* partitionAtAbsoluteOffset(std::uint64_t absoluteOffset, bool refresh);
    std::unique_ptr<Packs::PartitionPack> readPack(std::uint64_t absoluteOffset);
    Partition* walkToNextPartition(const Partition* partition);
    Partition* searchBackwards(std::uint64_t searchLimit);
    bool looksLikeKey(std::uint64_t absoluteOffset);
    // Skips fill KLVs starting at an offset; answers the first offset that is no fill.
    std::uint64_t skipFill(std::uint64_t absoluteOffset);

    DataIO::RandomAccessDataSource& mSource;
    Templates::SharedPtr<MetaMetadata::Dictionary> mDictionary;
    std::uint32_t mBlockSize;
    KLV::Reader mKLV;
    std::map<std::uint64_t, std::unique_ptr<Partition>> mPartitions;
    std::unique_ptr<Packs::RandomIndexPack> mRIP;
    bool mRunInKnown = false;
    std::uint64_t mRunIn = 0;
    std::uint64_t mRunInProbedSize = ~0ull;
};

// The reader the plug-in builds on; it offers the same operations.
class MXFSDK_API Reader2 : public Reader {
public:
    Reader2(DataIO::RandomAccessDataSource& source, Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
            std::uint32_t blockSize = 65536);
    ~Reader2() override;
};

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
