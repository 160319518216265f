#include "LongGopSparseFile.h"

#include <vector>

#include "MXF/SDK/DataIO/MemoryDataSink.h"
#include "MXF/SDK/IndexTables/IndexSegmentData.h"
#include "MXF/SDK/Packs/PartitionPack.h"
#include "MXF/SDK/Packs/RandomIndexPack.h"

namespace {

namespace Packs = MXF::SDK::Packs;
using MXF::SDK::DataIO::Memory::MemoryDataSink;

namespace IndexTables = MXF::SDK::IndexTables;

// Within a GOP of 12 in stored order: I P B B P B B P B B P B, shown as
// I B B P B B P B B P B P.
constexpr int kDisplayOfStored[12] = {0, 3, 1, 2, 6, 4, 5, 9, 7, 8, 11, 10};

std::uint32_t FrameSize(std::int64_t unit)
{
    const int j = static_cast<int>(unit % 12);
    const std::uint32_t base = j == 0 ? 30000 : (kDisplayOfStored[j] % 3 == 0 ? 12000 : 7000);
    return base + static_cast<std::uint32_t>((unit * 7919) % 1000);
}

IndexTables::IndexSegmentData Segment(std::int64_t first, std::int64_t count, const std::vector<std::uint64_t>& offsets)
{
    IndexTables::IndexSegmentData d;
    d.itemOrder = IndexTables::IndexSegmentData::standardItemOrder();
    d.instanceUID = {0x62, 0x65, 0x6e, 0x63, 0x68, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    d.instanceUID[12] = static_cast<std::uint8_t>(first >> 24);
    d.instanceUID[13] = static_cast<std::uint8_t>(first >> 16);
    d.instanceUID[14] = static_cast<std::uint8_t>(first >> 8);
    d.instanceUID[15] = static_cast<std::uint8_t>(first);
    d.editRateNumerator = 25;
    d.editRateDenominator = 1;
    d.startPosition = first;
    d.duration = count;
    d.indexSID = 2;
    d.bodySID = 1;
    d.deltaEntries = {IndexTables::DeltaEntry{-1, 0, 0}};
    int storedOf[12];
    for (int j = 0; j < 12; ++j)
        storedOf[kDisplayOfStored[j]] = j;
    for (std::int64_t u = first; u < first + count; ++u) {
        const int j = static_cast<int>(u % 12);
        IndexTables::IndexEntryCore e;
        e.temporalOffset = static_cast<std::int8_t>(storedOf[j] - j);
        e.keyFrameOffset = static_cast<std::int8_t>(-j);
        e.flags = j == 0 ? 0xC0 : (kDisplayOfStored[j] % 3 == 0 ? 0x22 : 0x33);
        e.streamOffset = offsets[static_cast<std::size_t>(u)];
        d.entries.push_back(e);
    }
    return d;
}

}  // namespace

const LongGopSparseFile& LongGopSparseFile::Instance()
{
    static LongGopSparseFile sFile;
    return sFile;
}

LongGopSparseFile::LongGopSparseFile() : mFile("vexilo-bench", "longgop_3h_25fps.mxf")
{
    // Stream offsets: each edit unit a picture element of its frame size.
    std::vector<std::uint64_t> offsets(static_cast<std::size_t>(kEditUnits) + 1);
    for (std::int64_t u = 0; u < kEditUnits; ++u)
        offsets[static_cast<std::size_t>(u) + 1] = offsets[static_cast<std::size_t>(u)] + 20 + FrameSize(u);

    Packs::RandomIndexPack rip;
    std::uint64_t at = 0, previous = 0;
    auto partition = [&](std::uint8_t kind, std::uint32_t bodySID, std::uint64_t bodyOffset,
                         const std::vector<std::uint8_t>& index, std::uint64_t essence) {
        Packs::PartitionPack pack;
        pack.setKind(kind);
        pack.setStatus(Packs::kClosedComplete);
        pack.thisPartition = at;
        pack.previousPartition = previous;
        pack.bodySID = bodySID;
        pack.bodyOffset = bodyOffset;
        pack.indexSID = index.empty() ? 0 : 2;
        pack.indexByteCount = index.size();
        MemoryDataSink out;
        pack.serialize(out);
        out.write(index.data(), index.size());
        // The essence is a hole in the file; one fill KLV keeps the body a valid
        // run of KLVs for anything that walks it.
        if (essence >= kFillHeaderSize) {
            const std::vector<std::uint8_t> fill = FillHeader(essence - kFillHeaderSize);
            out.write(fill.data(), fill.size());
        }
        mFile.WriteAt(at, out.bytes());
        rip.add(bodySID, at);
        previous = at;
        at += out.size() + essence - (essence >= kFillHeaderSize ? kFillHeaderSize : 0);
    };

    partition(Packs::kHeaderPartition, 0, 0, {}, 0);
    const std::int64_t partitions = kEditUnits / kUnitsPerPartition;
    for (std::int64_t k = 0; k < partitions; ++k) {
        const std::int64_t first = k * kUnitsPerPartition;
        std::vector<std::uint8_t> index;
        if (k > 0)
            index = IndexTables::encodeIndexSegment(Segment(first - kUnitsPerPartition, kUnitsPerPartition, offsets));
        const std::uint64_t essence = offsets[static_cast<std::size_t>(first + kUnitsPerPartition)] -
                                      offsets[static_cast<std::size_t>(first)];
        partition(Packs::kBodyPartition, 1, offsets[static_cast<std::size_t>(first)], index, essence);
    }
    partition(Packs::kFooterPartition, 0, 0,
              IndexTables::encodeIndexSegment(Segment(kEditUnits - kUnitsPerPartition, kUnitsPerPartition, offsets)),
              0);
    // The footer offset in every pack is left 0, as a writer that never went back
    // would leave it; the RIP lists every partition.
    MemoryDataSink tail;
    rip.serialize(tail);
    mFile.WriteAt(at, tail.bytes());
    mSize = at + tail.size();
    mFile.Close();
}
