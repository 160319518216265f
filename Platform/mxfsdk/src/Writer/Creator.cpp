/*
 * Writes the partitions of a file in sequence and remembers each pack in mPacks, so that it can be
 * written again once its values are known. Metadata, index segments and essence belong to the
 * latest partition, so beginPartition comes first. Index segments form a run that endIndex closes,
 * and the byte counts gathered on the way reach the file when finish or updatePartition rewrites
 * the packs.
 */
#include "MXF/SDK/Writer/Creator.h"

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/IndexTables/IndexTableSegment.h"
#include "MXF/SDK/Packs/RandomIndexPack.h"
#include "MXF/SDK/Writer/FillKLV.h"

namespace MXF {
namespace SDK {
namespace MXFIO {

// A grid size of 0 is stored as 1, for which fillToKAG adds no fill.
Creator::Creator(DataIO::RandomAccessDataSink& sink, std::uint32_t kag) : mSink(sink), mKAG(kag ? kag : 1) {}

Creator::~Creator() = default;

std::uint64_t Creator::beginPartition(Packs::PartitionPack pack)
{
    // Closing the index has to come first: endIndex adds its fill, which moves the position, and
    // credits the count to the last pack.
    if (mInIndex)
        endIndex();
    pack.thisPartition = position();
    pack.previousPartition = mPacks.empty() ? 0 : mPacks.back().thisPartition;
    pack.KAGSize = mKAG;
    if (pack.isFooter()) {
        mFooterOffset = pack.thisPartition;
        pack.footerPartition = pack.thisPartition;
    }
    pack.serialize(mSink);
    Utils::fillToKAG(mSink, mKAG);
    mPacks.push_back(std::move(pack));
    return mPacks.back().thisPartition;
}

void Creator::writeHeaderMetadata(const std::uint8_t* bytes, std::uint64_t size)
{
    if (mPacks.empty())
        throw Exceptions::InvalidFormat("header metadata before any partition", __FILE__, __LINE__);
    const std::uint64_t start = position();
    mSink.write(bytes, size);
    Utils::fillToKAG(mSink, mKAG);
    // The fill after the metadata is included in the count, as it is for the index.
    mPacks.back().headerByteCount += position() - start;
}

void Creator::writeIndexSegment(const IndexTables::IndexTableSegment& segment)
{
    if (mPacks.empty())
        throw Exceptions::InvalidFormat("index segment before any partition", __FILE__, __LINE__);
    if (!mInIndex) {
        mInIndex = true;
        // Set by the first segment of a run only, so that endIndex can measure the whole run.
        mIndexStart = position();
    }
    segment.serialize(mSink);
    mPacks.back().indexSID = segment.indexSID();
}

void Creator::endIndex()
{
    if (!mInIndex)
        return;
    mInIndex = false;
    Utils::fillToKAG(mSink, mKAG);
    mPacks.back().indexByteCount += position() - mIndexStart;
}

void Creator::writeEssence(const std::uint8_t* bytes, std::uint64_t size)
{
    if (mPacks.empty())
        throw Exceptions::InvalidFormat("essence before any partition", __FILE__, __LINE__);
    if (mInIndex)
        endIndex();
    mSink.write(bytes, size);
}

void Creator::rewrite(const Packs::PartitionPack& pack)
{
    // The old end is restored so that later writes continue there. The pack must serialize to the
    // same length as before, or it would overwrite what follows it or leave stale bytes.
    const std::uint64_t end = position();
    mSink.seek(pack.thisPartition);
    pack.serialize(mSink);
    mSink.seek(end);
}

void Creator::finish(std::uint64_t footerOffset)
{
    if (mInIndex)
        endIndex();
    if (footerOffset)
        mFooterOffset = footerOffset;
    for (Packs::PartitionPack& pack : mPacks) {
        // With an offset of 0 each pack keeps the footerPartition it already has.
        if (footerOffset)
            pack.footerPartition = footerOffset;
        rewrite(pack);
    }
}

// Works from mPacks alone and does not close an open index run, so endIndex or finish should have
// run before.
void Creator::writeRandomIndexPack()
{
    Packs::RandomIndexPack rip;
    for (const Packs::PartitionPack& pack : mPacks)
        rip.add(pack.bodySID, pack.thisPartition);
    rip.serialize(mSink);
}

// The result points into mPacks, so a change made through it is also written by later rewrites.
Packs::PartitionPack* Creator::partitionAt(std::uint64_t offset)
{
    for (Packs::PartitionPack& pack : mPacks)
        if (pack.thisPartition == offset)
            return &pack;
    return nullptr;
}

bool Creator::updatePartition(std::uint64_t offset, bool setFooter)
{
    Packs::PartitionPack* pack = partitionAt(offset);
    if (!pack)
        return false;
    // An mFooterOffset of 0 counts as not yet known and leaves the field alone.
    if (setFooter && mFooterOffset)
        pack->footerPartition = mFooterOffset;
    rewrite(*pack);
    return true;
}

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
