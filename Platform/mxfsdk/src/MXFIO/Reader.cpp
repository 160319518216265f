/*
 * Finds the partitions of a file and moves between them. It uses the random index pack if one is
 * loaded, and otherwise offsets named in the packs, a walk from packet to packet or a backward
 * search for a pack key. Partitions are kept in mPartitions by absolute offset, so one that is
 * reached by several ways is the same object, owned by the Reader. Offsets stored in the file
 * count from the end of the run-in, so runInLength() is added before they are used. A null pointer
 * means not found.
 */
#include "MXF/SDK/MXFIO/Reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/Keys.h"

namespace MXF {
namespace SDK {
namespace MXFIO {
namespace {

constexpr std::uint64_t kMaxRunIn = 65536;
// Searches for the last partition without a RIP look this far back first.
constexpr std::uint64_t kTailSearch = 2 * 1024 * 1024;

// The first 13 bytes of every partition pack key (byte 7, the version, is skipped
// when comparing).
bool IsPackKeyAt(const std::uint8_t* p)
{
    static const std::uint8_t kPrefix[13] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01,
                                             0x01, 0x0d, 0x01, 0x02, 0x01, 0x01};
    for (int i = 0; i < 13; ++i) {
        if (i != 7 && p[i] != kPrefix[i])
            return false;
    }
    // This reads a fourteenth byte, so callers make sure that 16 bytes are there before they ask.
    return p[13] >= Packs::kHeaderPartition && p[13] <= Packs::kFooterPartition;
}

// Reads [offset, offset + count) into `out`, as much as the source holds.
std::uint64_t ReadAt(DataIO::RandomAccessDataSource& source, std::uint64_t offset, std::uint8_t* out,
                     std::uint64_t count)
{
    source.seek(offset);
    std::uint64_t done = 0;
    while (done < count) {
        const std::uint64_t got = source.read(out + done, count - done);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// Null gives false, so a search result can be passed in untested. A closed partition without
// header metadata does not count.
bool HasFinalMetadata(const Partition* p) { return p && p->pack().isClosed() && p->pack().headerByteCount > 0; }

}  // namespace

// Block sizes below 4096 are raised to it. searchBackwards() uses the block size as its step, and
// a step of zero would never reach the start.
Reader::Reader(DataIO::RandomAccessDataSource& source, Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
               std::uint32_t blockSize)
    : mSource(source), mDictionary(std::move(dictionary)), mBlockSize(std::max<std::uint32_t>(blockSize, 4096)),
      mKLV(source)
{
}

Reader::~Reader() = default;

std::uint64_t Reader::runInLength()
{
    if (mRunInKnown)
        return mRunIn;
    // Most files start with their header partition; look there first.
    std::uint8_t first[16];
    if (ReadAt(mSource, 0, first, 16) == 16 && IsPackKeyAt(first) && first[13] == Packs::kHeaderPartition) {
        mRunIn = 0;
        mRunInKnown = true;
        return 0;
    }
    // A search that found nothing is repeated only once the file has grown.
    mSource.seek(0);
    const std::uint64_t size = mSource.remaining();
    if (size == mRunInProbedSize)
        return 0;
    mRunInProbedSize = size;
    // The 16 bytes on top let a key that starts at offset 65536, the longest run-in accepted, be
    // checked in full.
    std::vector<std::uint8_t> head(std::min<std::uint64_t>(kMaxRunIn + 16, size));
    const std::uint64_t got = ReadAt(mSource, 0, head.data(), head.size());
    for (std::uint64_t i = 0; i + 16 <= got; ++i) {
        // A body or footer pack does not end the run-in, so the partition kind in byte 13 is
        // tested as well.
        if (head[i] == 0x06 && IsPackKeyAt(&head[i]) && head[i + 13] == Packs::kHeaderPartition) {
            mRunIn = i;
            mRunInKnown = true;
            return mRunIn;
        }
    }
    // Not found is answered as no run-in, but mRunInKnown stays false. A file that is still being
    // written is therefore searched again once it is larger.
    return 0;
}

bool Reader::looksLikeKey(std::uint64_t absoluteOffset)
{
    std::uint8_t b[4];
    if (ReadAt(mSource, absoluteOffset, b, 4) != 4)
        return false;
    return b[0] == 0x06 && b[1] == 0x0e && b[2] == 0x2b && b[3] == 0x34;
}

std::uint64_t Reader::skipFill(std::uint64_t absoluteOffset)
{
    std::uint64_t at = absoluteOffset;
    for (;;) {
        std::unique_ptr<KLV::Packet> packet;
        try {
            packet = mKLV.readKLVAt(at);
        } catch (const Exceptions::BaseException&) {
            // A failure to read a packet only means that the fill has ended. Without any fill the
            // caller gets its own offset back.
            return at;
        }
        if (!packet || !KLV::isFill(packet->key()))
            return at;
        at = packet->endAbsoluteOffset();
    }
}

std::unique_ptr<Packs::PartitionPack> Reader::readPack(std::uint64_t absoluteOffset)
{
    // The three exceptions caught below mean that the bytes here do not form a readable pack,
    // which callers see as null. Anything else passes through.
    try {
        auto packet = mKLV.readKLVAt(absoluteOffset, 0);
        if (!packet || !Packs::isPartitionPack(packet->key()))
            return nullptr;
        return std::make_unique<Packs::PartitionPack>(*packet);
    } catch (const Exceptions::InvalidFormat&) {
    } catch (const Exceptions::InvalidLength&) {
    } catch (const Exceptions::NotEnoughData&) {
    }
    return nullptr;
}

Partition* Reader::partitionAtAbsoluteOffset(std::uint64_t absoluteOffset, bool refresh)
{
    auto it = mPartitions.find(absoluteOffset);
    if (it != mPartitions.end()) {
        // After a failed refresh the partition stays in the map, so pointers given out earlier
        // remain valid.
        if (refresh && !it->second->refresh())
            return nullptr;
        return it->second.get();
    }
    auto pack = readPack(absoluteOffset);
    if (!pack)
        return nullptr;
    auto partition = std::make_unique<Partition>(*this, absoluteOffset, std::move(*pack));
    Partition* raw = partition.get();
    mPartitions.emplace(absoluteOffset, std::move(partition));
    return raw;
}

Partition* Reader::partitionAtOffset(std::uint64_t offset)
{
    const std::uint64_t runIn = runInLength();
    // Stored offsets can hold any value, and a sum that wrapped around would lead to an unrelated
    // place near the start.
    if (offset > UINT64_MAX - runIn)
        return nullptr;
    return partitionAtAbsoluteOffset(runIn + offset, false);
}

Partition* Reader::headerPartition()
{
    const std::uint64_t runIn = runInLength();
    // The header is reread on each call, because its pack can be rewritten while the file grows.
    // The other searches take a known partition as it is.
    Partition* p = partitionAtAbsoluteOffset(runIn, true);
    return p && p->pack().isHeader() ? p : nullptr;
}

Partition* Reader::walkToNextPartition(const Partition* partition)
{
    // KLV by KLV from the end of the partition pack, values skipped.
    std::uint64_t at = partition->metadataAbsoluteOffset();
    for (;;) {
        std::unique_ptr<KLV::Packet> packet;
        try {
            packet = mKLV.readKLVAt(at);
        } catch (const Exceptions::NotEnoughData&) {
            return nullptr;  // the file ends inside a KLV: nothing follows yet
        } catch (const Exceptions::InvalidFormat&) {
            return nullptr;  // no KLV here: nothing that follows can be found
        }
        if (!packet)
            return nullptr;
        if (Packs::isRandomIndexPack(packet->key()))
            return nullptr;
        // The offset has not been advanced yet, so it is still that of the pack itself.
        if (Packs::isPartitionPack(packet->key()))
            return partitionAtAbsoluteOffset(at, false);
        at = packet->endAbsoluteOffset();
    }
}

Partition* Reader::nextPartition(const Partition* partition)
{
    if (!partition || partition->pack().isFooter())
        return nullptr;
    const std::uint64_t runIn = runInLength();
    if (mRIP) {
        // The min() stops the subtraction at zero for a partition that lies before the run-in's
        // end.
        const std::uint64_t offset = partition->partitionAbsoluteOffset() - std::min(runIn, partition->partitionAbsoluteOffset());
        // An entry at whose offset no pack can be read is passed over, and the search goes on from
        // that entry. While mRIP is set there is no fallback to the walk.
        for (auto* e = mRIP->next(offset); e; e = mRIP->next(e->offset)) {
            if (Partition* p = partitionAtAbsoluteOffset(runIn + e->offset, false))
                return p;
        }
        return nullptr;
    }
    return walkToNextPartition(partition);
}

Partition* Reader::nextPartition(const Partition* partition, std::uint32_t bodySID)
{
    for (Partition* p = nextPartition(partition); p; p = nextPartition(p)) {
        if (p->pack().bodySID == bodySID)
            return p;
    }
    return nullptr;
}

Partition* Reader::previousPartition(const Partition* partition)
{
    if (!partition)
        return nullptr;
    const std::uint64_t runIn = runInLength();
    const std::uint64_t here = partition->partitionAbsoluteOffset();
    if (here <= runIn)
        return nullptr;
    const std::uint64_t offset = here - runIn;
    if (mRIP) {
        for (auto* e = mRIP->previous(offset); e; e = mRIP->previous(e->offset)) {
            if (Partition* p = partitionAtAbsoluteOffset(runIn + e->offset, false))
                return p;
        }
        return nullptr;
    }
    const std::uint64_t previous = partition->pack().previousPartition;
    // Only an offset before this partition is believed, so a damaged pack cannot lead a backward
    // walk in a circle through this step.
    if (previous < offset) {
        if (Partition* p = partitionAtAbsoluteOffset(runIn + previous, false))
            return p;
    }
    // A PreviousPartition that is wrong: find the partition before this one from
    // the start of the file.
    Partition* last = nullptr;
    // The partition last seen before `here` is the answer. It stays null if the header cannot be
    // found or does not lie before `here`.
    for (Partition* p = headerPartition(); p && p->partitionAbsoluteOffset() < here; p = nextPartition(p))
        last = p;
    return last;
}

Partition* Reader::previousPartition(const Partition* partition, std::uint32_t bodySID)
{
    for (Partition* p = previousPartition(partition); p; p = previousPartition(p)) {
        if (p->pack().bodySID == bodySID)
            return p;
    }
    return nullptr;
}

Partition* Reader::lastPartitionFromHeaderFooterOffset()
{
    Partition* header = headerPartition();
    // A footerPartition of zero means that the header does not say where the footer is. A nonzero
    // offset is still checked below, since it may lead to another kind of partition or to none.
    if (!header || header->pack().footerPartition == 0)
        return nullptr;
    Partition* footer = partitionAtOffset(header->pack().footerPartition);
    return footer && footer->pack().isFooter() ? footer : nullptr;
}

Partition* Reader::footerPartition()
{
    // The quick sources are asked first: the last index entry, then the header's footer offset,
    // and only then the wider search of lastPartition(). Each candidate must be a footer, so a
    // file without one gives null.
    if (mRIP && !mRIP->empty()) {
        Partition* p = partitionAtOffset(mRIP->entries().back().offset);
        if (p && p->pack().isFooter())
            return p;
    }
    if (Partition* p = lastPartitionFromHeaderFooterOffset())
        return p;
    Partition* last = lastPartition();
    return last && last->pack().isFooter() ? last : nullptr;
}

Partition* Reader::lastPartition()
{
    if (mRIP) {
        const auto& entries = mRIP->entries();
        // Taken from the back, so the first entry with a readable pack is the latest one.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (Partition* p = partitionAtOffset(it->offset))
                return p;
        }
    }
    if (Partition* p = lastPartitionFromHeaderFooterOffset())
        return p;
    // Only if the last 2 MiB hold no pack is the whole file walked from the header.
    if (Partition* p = searchBackwards(kTailSearch))
        return p;
    Partition* last = nullptr;
    for (Partition* p = headerPartition(); p; p = nextPartition(p))
        last = p;
    return last;
}

Partition* Reader::lastPartition(std::uint64_t searchLimit) { return searchBackwards(searchLimit); }

Partition* Reader::searchBackwards(std::uint64_t searchLimit)
{
    mSource.seek(0);
    const std::uint64_t size = mSource.remaining();
    const std::uint64_t runIn = runInLength();
    const std::uint64_t floor = size > searchLimit ? size - searchLimit : 0;
    const std::uint64_t chunk = mBlockSize;
    std::vector<std::uint8_t> buffer(chunk + 16);
    // Chunks from the end backwards; each overlaps the next by 15 bytes so a key
    // that straddles two chunks is seen.
    std::uint64_t end = size;
    while (end > floor) {
        // With 10000 bytes, a chunk of 4096 and floor 0, the chunks start at 5904, 1808 and 0. The
        // first read gets 4096 bytes, as the file ends there; the second gets 4111, which takes in
        // the first 15 bytes of the chunk above.
        const std::uint64_t start = end - floor > chunk ? end - chunk : floor;
        const std::uint64_t want = std::min<std::uint64_t>(end - start + 15, size - start);
        const std::uint64_t got = ReadAt(mSource, start, buffer.data(), want);
        // Candidates are found with memrchr, which is much faster than a byte loop.
        std::uint64_t limit = std::min<std::uint64_t>(end - start, got);
        while (limit > 0) {
            const void* hit = ::memrchr(buffer.data(), 0x06, limit);
            if (!hit)
                break;
            const std::uint64_t i = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - buffer.data());
            // Cutting the limit to the hit leaves it out of the next memrchr, so each pass moves
            // on to an earlier candidate and the loop ends.
            limit = i;
            if (i + 16 > got || !IsPackKeyAt(&buffer[i]))
                continue;
            const std::uint64_t at = start + i;
            Partition* p = partitionAtAbsoluteOffset(at, false);
            // A pack is only believed when it names its own position.
            if (p && p->pack().thisPartition + runIn == at)
                return p;
        }
        end = start;
    }
    return nullptr;
}

Partition* Reader::firstPartitionWithFinalMetadata()
{
    for (Partition* p = headerPartition(); p; p = nextPartition(p)) {
        if (HasFinalMetadata(p))
            return p;
    }
    return nullptr;
}

Partition* Reader::backwardFirstPartitionWithFinalMetadata()
{
    // The last partition is preferred. It may be null in a file without partitions, which
    // HasFinalMetadata() and previousPartition() both accept.
    Partition* last = lastPartition();
    if (HasFinalMetadata(last))
        return last;
    // A closed and complete header partition carries the final, complete metadata
    // that later partitions may only repeat: a long file's body partitions need not
    // be read one by one to find a copy of it.
    Partition* header = headerPartition();
    if (HasFinalMetadata(header) && header->pack().isComplete())
        return header;
    // Starts one before the last partition, which has been tested above. A header that is closed
    // but not complete can still be returned here, when nothing later qualifies.
    for (Partition* p = previousPartition(last); p; p = previousPartition(p)) {
        if (HasFinalMetadata(p))
            return p;
    }
    return nullptr;
}

bool Reader::loadRIP()
{
    auto pack = Packs::RandomIndexPack::readFromEnd(mSource);
    // An empty pack is refused because nextPartition() and previousPartition() rely on mRIP alone
    // once it is set and would find nothing. A pack loaded earlier stays in use.
    if (!pack || pack->empty())
        return false;
    mRIP = std::move(pack);
    return true;
}

bool Reader::loadRIP(std::unique_ptr<Packs::RandomIndexPack> pack)
{
    if (!pack || pack->empty())
        return false;
    mRIP = std::move(pack);
    return true;
}

Reader2::Reader2(DataIO::RandomAccessDataSource& source, Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
                 std::uint32_t blockSize)
    : Reader(source, std::move(dictionary), blockSize)
{
}

Reader2::~Reader2() = default;

}  // namespace MXFIO
}  // namespace SDK
}  // namespace MXF
