/*
 * Walks a track forward by decoding KLV headers one after the other. Resume sets the cursor
 * mOffset and, on its first call, has FindLeadKey look up the key that opens a content package.
 * Next then reads headers from the cursor, hopping over partition packs with NextBody, until it
 * meets the element, a second lead key or the end of the data. ReadHeader seeks each time, so the
 * source may be moved between calls.
 */
#include "index/SequentialElementWalk.h"

#include <utility>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/BER.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/KLV/Packet.h"
#include "MXF/SDK/MXFIO/Partition.h"
#include "MXF/SDK/Packs/PartitionPack.h"
#include "MXF/SDK/Packs/RandomIndexPack.h"

namespace Vexilo {
namespace {

namespace KLV = MXF::SDK::KLV;

// KLVs looked at for one step before the library's reader is left to it.
constexpr int kMostKLVsPerStep = 256;
// Key plus the longest BER length, so that one read covers a whole header.
constexpr std::size_t kHeaderBytes = 16 + KLV::BER::kMaxSize;

bool IsPackageItem(const MXF::SDK::Types::UniversalLabel& key) { return KLV::isEssence(key) || KLV::isSystemItem(key); }

}  // namespace

SequentialElementWalk::SequentialElementWalk(std::shared_ptr<CustomReader> reader, std::uint32_t bodySID)
    : mReader(std::move(reader)), mBodySID(bodySID)
{
}

void SequentialElementWalk::Resume(const MXF::SDK::Types::UniversalLabel& elementKey, std::uint64_t offsetAfter)
{
    mElementKey = elementKey;
    mOffset = offsetAfter;
    // Searched once per object: a failed search is remembered too, and then leaves the walk not
    // ready after each later Resume.
    if (!mLeadSearched) {
        mLeadSearched = true;
        mLeadKnown = FindLeadKey();
    }
    mReady = mLeadKnown;
}

bool SequentialElementWalk::ReadHeader(std::uint64_t offset, Header& header)
{
    std::uint8_t bytes[kHeaderBytes];
    MXF::SDK::DataIO::RandomAccessDataSource& source = mReader->source();
    source.seek(offset);
    const std::uint64_t got = source.read(bytes, sizeof bytes);
    // Needs at least one length byte after the key. A short read near the end of the data is fine
    // as long as the length decodes: with 20 bytes read, decode gets 4.
    if (got <= 16 || bytes[0] != 0x06 || bytes[1] != 0x0e || bytes[2] != 0x2b || bytes[3] != 0x34)
        return false;
    std::uint64_t length = 0;
    std::size_t berSize = 0;
    try {
        berSize = KLV::BER::decode(bytes + 16, static_cast<std::size_t>(got - 16), length);
    } catch (const MXF::SDK::Exceptions::BaseException&) {
        return false;
    }
    if (berSize == 0)
        return false;
    header.key = MXF::SDK::Types::UniversalLabel(bytes);
    header.berSize = static_cast<std::uint8_t>(berSize);
    header.length = length;
    header.valueOffset = offset + 16 + berSize;
    // Keeps the sum below from wrapping: value offset 100 and length UINT64_MAX - 99 would give an
    // end of 0 and send the walk back to the start of the file.
    if (length > UINT64_MAX - header.valueOffset)
        return false;
    header.end = header.valueOffset + length;
    return true;
}

bool SequentialElementWalk::NextBody(std::uint64_t packOffset, std::uint64_t& bodyOffset)
{
    const std::uint64_t runIn = mReader->runInLength();
    if (packOffset < runIn)
        return false;
    // The walk counts from the start of the file, partitions from after the run-in: with a run-in
    // of 100, a pack at 1100 is looked up at 1000.
    MXF::SDK::MXFIO::Partition* partition = mReader->partitionAtOffset(packOffset - runIn);
    if (partition && partition->pack().bodySID != mBodySID)
        partition = mReader->nextPartition(partition, mBodySID);
    // The body must lie behind the pack, or the walk could go back and circle.
    if (!partition || partition->bodyAbsoluteOffset() <= packOffset)
        return false;
    bodyOffset = partition->bodyAbsoluteOffset();
    return true;
}

bool SequentialElementWalk::FindLeadKey()
{
    MXF::SDK::MXFIO::Partition* partition = mReader->headerPartition();
    if (partition && partition->pack().bodySID != mBodySID)
        partition = mReader->nextPartition(partition, mBodySID);
    if (!partition || mBodySID == 0)
        return false;
    std::uint64_t offset = partition->bodyAbsoluteOffset();
    for (int n = 0; n < kMostKLVsPerStep; ++n) {
        Header header;
        if (!ReadHeader(offset, header) || MXF::SDK::Packs::isPartitionPack(header.key))
            return false;
        if (IsPackageItem(header.key)) {
            mLeadKey = header.key;
            return true;
        }
        offset = header.end;
    }
    return false;
}

SequentialElementWalk::Step SequentialElementWalk::Next(MXF::SDK::MXFIO::ElementRecord& record)
{
    record.reset();
    if (!mReady)
        return Step::kCannot;
    // The walk usually starts inside a package, so the first lead key met opens the next package
    // and a second one closes it. For keys S, V, A and track V, a walk resumed after V reads A, S,
    // V and gives the element; if the next package is only S, A, it reads A, S, A, S and gives
    // kNoElement.
    bool leadSeen = false;
    for (int n = 0; n < kMostKLVsPerStep; ++n) {
        Header header;
        if (!ReadHeader(mOffset, header))
            return Step::kEnd;
        if (MXF::SDK::Packs::isPartitionPack(header.key)) {
            std::uint64_t body = 0;
            if (!NextBody(mOffset, body))
                return Step::kEnd;
            mOffset = body;
            continue;
        }
        if (MXF::SDK::Packs::isRandomIndexPack(header.key))
            return Step::kEnd;
        // Tested before the lead key, because the element's own key may be the one that opens the
        // package.
        if (header.key == mElementKey) {
            // The value must be in the data: its last byte is read.
            std::uint8_t last = 0;
            // An empty value has no last byte to check. When the check fails, mOffset still points
            // at this element's key, so a later Next looks at it again.
            if (header.length > 0) {
                mReader->source().seek(header.end - 1);
                if (mReader->source().read(&last, 1) != 1)
                    return Step::kEnd;
            }
            record.packet = std::make_unique<KLV::Packet>(mReader->source(), header.key, mOffset, header.berSize,
                                                          header.length, header.length, 0);
            mOffset = header.end;
            return Step::kElement;
        }
        if (IsPackageItem(header.key) && header.key == mLeadKey) {
            if (leadSeen)
                return Step::kNoElement;  // the walk stands at the next package's first KLV
            leadSeen = true;
        }
        mOffset = header.end;
    }
    // Undecided after 256 headers: the walk stays idle until the next Resume.
    mReady = false;
    return Step::kCannot;
}

}  // namespace Vexilo
