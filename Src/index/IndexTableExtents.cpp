#include <algorithm>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/ByteReader.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/MXFIO/Partition.h"
#include "MXF/SDK/Packs/PartitionPack.h"
#include "MXF/SDK/Packs/RandomIndexPack.h"
#include "index/CustomReader.h"
#include "index/IndexTable.h"

// Where edit units lie in the file and whether their bytes are all there: the
// index gives stream offsets; these turn them into file ranges within the
// partition bodies, and bound what the index promises by what the file holds
// (files still being written, or cut short).

namespace Vexilo {

namespace Exceptions = MXF::SDK::Exceptions;
using brellcore::threads::RecursiveMutexLock;
using MXF::SDK::KLV::Packet;

namespace {

// A cut edit unit is one of the last few KLVs of a file; looking further is
// looking at an edit unit that is whole.
constexpr int kMaxTailKLVs = 256;

struct BodyLayout {
    std::uint64_t bodyStart = 0;
    // Where the body ends: the next partition, else the end of the file before any
    // Random Index Pack.
    std::uint64_t bodyEnd = 0;
    bool nextPartition = false;
    // The body's first KLV, when it is an essence element.
    bool essenceFirst = false;
    std::uint64_t firstKey = 0;
    std::uint64_t firstValue = 0;
    std::uint64_t firstEnd = 0;
    std::uint64_t firstAvailableEnd = 0;
};

std::uint64_t FileSize(MXF::SDK::DataIO::RandomAccessDataSource& source)
{
    source.seek(0);
    return source.remaining();
}

// The end of the file without a trailing Random Index Pack.
std::uint64_t EndBeforeRIP(MXF::SDK::DataIO::RandomAccessDataSource& source, std::uint64_t size)
{
    if (size < 4 + 17)
        return size;
    std::uint8_t tail[4];
    source.seek(size - 4);
    if (!MXF::SDK::DataIO::readFully(source, tail, 4))
        return size;
    const std::uint64_t length = MXF::SDK::KLV::ByteReader(tail, 4).u32();
    if (length < 17 + 4 || length > size)
        return size;
    std::uint8_t key[16];
    source.seek(size - length);
    if (!MXF::SDK::DataIO::readFully(source, key, 16))
        return size;
    return MXF::SDK::Packs::isRandomIndexPack(MXF::SDK::Types::UniversalLabel(key)) ? size - length : size;
}

std::unique_ptr<Packet> KLVAt(CustomReader& reader, std::uint64_t offset, std::uint64_t end, bool truncatedAllowed)
{
    if (offset >= end)
        return nullptr;
    const bool before = reader.klvReader().truncatedValuesAllowed();
    reader.klvReader().setTruncatedValuesAllowed(truncatedAllowed);
    std::unique_ptr<Packet> klv;
    try {
        klv = reader.klvReader().readKLVAt(offset);
    } catch (const Exceptions::NotEnoughData&) {
        // No whole KLV at the offset: the caller is answered with none.
    } catch (const Exceptions::InvalidFormat&) {
        // As above.
    } catch (const Exceptions::InvalidLength&) {
        // As above.
    }
    reader.klvReader().setTruncatedValuesAllowed(before);
    return klv;
}

BodyLayout ReadBodyLayout(CustomReader& reader, IndexTable::Partition& partition)
{
    BodyLayout layout;
    layout.bodyStart = partition.bodyAbsoluteOffset();
    auto& source = reader.source();
    const std::uint64_t size = FileSize(source);
    if (IndexTable::Partition* next = reader.nextPartition(&partition)) {
        layout.bodyEnd = next->partitionAbsoluteOffset();
        layout.nextPartition = true;
    } else {
        layout.bodyEnd = EndBeforeRIP(source, size);
    }
    layout.bodyEnd = std::min(std::max(layout.bodyEnd, layout.bodyStart), size);
    std::uint64_t at = layout.bodyStart;
    for (int i = 0; i < 16; ++i) {
        auto klv = KLVAt(reader, at, layout.bodyEnd, true);
        if (!klv)
            break;
        if (MXF::SDK::KLV::isFill(klv->key())) {
            at = klv->endAbsoluteOffset();
            continue;
        }
        if (MXF::SDK::KLV::isEssence(klv->key())) {
            layout.essenceFirst = true;
            layout.firstKey = klv->keyAbsoluteOffset();
            layout.firstValue = klv->valueAbsoluteOffset();
            layout.firstEnd = klv->endAbsoluteOffset();
            layout.firstAvailableEnd = klv->valueAbsoluteOffset() + klv->value().availableLength();
        }
        break;
    }
    return layout;
}

// One KLV holds the essence of several edit units when the edit unit after the
// first lies inside it; the index's offsets then count from that KLV's value.
bool IsClipWrapped(const BodyLayout& layout, std::uint64_t bodyOffset, std::uint64_t firstUnit,
                   std::uint64_t secondUnit)
{
    if (!layout.essenceFirst || secondUnit <= firstUnit || firstUnit < bodyOffset)
        return false;
    const std::uint64_t second = layout.bodyStart + (secondUnit - bodyOffset);
    return second > layout.firstKey && second < layout.firstEnd;
}

}  // namespace

bool IndexTable::LastEditUnitComplete(CustomReader& reader, std::uint64_t from, std::uint64_t end,
                                      const Segment& segment)
{
    // The file ends in the body: every KLV of the edit unit up to the end of the
    // file must be whole, and it must have as many elements as its delta entries
    // name.
    const std::size_t needed = std::max<std::size_t>(segment.deltaEntryCount(), 1);
    std::size_t elements = 0;
    std::uint64_t at = from;
    for (int i = 0; i < kMaxTailKLVs && at < end; ++i) {
        auto klv = KLVAt(reader, at, end, true);
        if (!klv)
            return false;
        const auto& key = klv->key();
        if (MXF::SDK::Packs::isPartitionPack(key) || MXF::SDK::Packs::isRandomIndexPack(key))
            break;
        if (klv->isTruncated() || klv->endAbsoluteOffset() > end)
            return false;
        if (!MXF::SDK::KLV::isFill(key))
            ++elements;
        at = klv->endAbsoluteOffset();
    }
    return elements >= needed;
}

bool IndexTable::ExtentIn(CustomReader& reader, const Segment& segment, std::int64_t p, EditUnitExtent& extent)
{
    const IndexEntryFields entry = SegmentEntry(segment, p);
    extent = EditUnitExtent();
    extent.streamOffset = entry.streamOffset;
    Partition* partition = FindEssencePartition(reader, segment, p, entry.streamOffset);
    if (!partition)
        return false;
    const std::uint64_t bodyOffset = partition->pack().bodyOffset;
    if (entry.streamOffset < bodyOffset)
        return false;
    const BodyLayout layout = ReadBodyLayout(reader, *partition);

    // The stream offset of the edit unit after this one, when the index knows it.
    bool haveNext = false;
    std::uint64_t next = 0;
    SegmentView following;
    if (p + 1 < SegmentCoverageEnd(segment)) {
        next = SegmentEntry(segment, p + 1).streamOffset;
        haveNext = true;
    } else if (mDirectory.Find(p + 1, following)) {
        next = following.Entry(p + 1).streamOffset;
        haveNext = true;
    }
    haveNext = haveNext && next > entry.streamOffset;

    const std::int64_t start = segment.indexStartPosition();
    std::uint64_t firstUnit = SegmentEntry(segment, start).streamOffset;
    std::uint64_t secondUnit = 0;
    if (start + 1 < SegmentCoverageEnd(segment))
        secondUnit = SegmentEntry(segment, start + 1).streamOffset;
    extent.clipWrapped = IsClipWrapped(layout, bodyOffset, firstUnit, secondUnit);

    if (extent.clipWrapped) {
        extent.fileOffset = layout.firstValue + (entry.streamOffset - bodyOffset);
        std::uint64_t end = layout.firstEnd;
        if (haveNext)
            end = std::min(end, layout.firstValue + (next - bodyOffset));
        if (end < extent.fileOffset)
            return false;
        extent.size = end - extent.fileOffset;
        extent.complete = end <= layout.firstAvailableEnd;
        return true;
    }

    extent.fileOffset = layout.bodyStart + (entry.streamOffset - bodyOffset);
    if (extent.fileOffset >= layout.bodyEnd) {
        extent.complete = false;
        return true;
    }
    if (haveNext) {
        const std::uint64_t nextAt = layout.bodyStart + (next - bodyOffset);
        if (nextAt <= layout.bodyEnd) {
            extent.size = nextAt - extent.fileOffset;
            extent.complete = layout.nextPartition || nextAt < layout.bodyEnd ||
                              LastEditUnitComplete(reader, extent.fileOffset, layout.bodyEnd, segment);
            return true;
        }
    }
    extent.size = layout.bodyEnd - extent.fileOffset;
    extent.complete = layout.nextPartition || LastEditUnitComplete(reader, extent.fileOffset, layout.bodyEnd, segment);
    return true;
}

bool IndexTable::GetEditUnitExtent(std::int64_t p, EditUnitExtent& extent)
{
    RecursiveMutexLock lock(*mMutex, "IndexTable::GetEditUnitExtent");
    if (!mReader)
        return false;
    try {
        const Segment* segment = FindSegment(p);
        const bool found = segment && ExtentIn(*mReader, *segment, p, extent);
        ReleaseFileHandle();
        return found;
    } catch (...) {
        ReleaseFileHandle();
        throw;
    }
}

std::int64_t IndexTable::ConstantSizeEnd(CustomReader& reader, const Segment& segment)
{
    const std::int64_t start = segment.indexStartPosition();
    const std::int64_t declared = segment.indexDuration() > 0 ? start + segment.indexDuration() : start;
    const std::uint64_t unitSize = segment.editUnitByteCount();
    Partition* first = FindEssencePartition(reader, segment, start, 0);
    if (!first || unitSize == 0)
        return declared;
    // The container's essence goes on in its later partitions; the last one tells
    // how far the stream reaches.
    Partition* last = first;
    for (Partition* p = reader.nextPartition(first, mBodySID); p; p = reader.nextPartition(p, mBodySID))
        last = p;
    const BodyLayout layout = ReadBodyLayout(reader, *last);
    std::uint64_t units;
    if (IsClipWrapped(layout, last->pack().bodyOffset, 0, unitSize)) {
        units = (layout.firstAvailableEnd - layout.firstValue) / unitSize;
    } else {
        const std::uint64_t present = layout.bodyEnd > layout.bodyStart ? layout.bodyEnd - layout.bodyStart : 0;
        units = (last->pack().bodyOffset + present) / unitSize;
    }
    std::int64_t end = start + static_cast<std::int64_t>(std::min<std::uint64_t>(units, INT64_MAX / 2));
    if (segment.indexDuration() > 0)
        end = std::min(end, declared);
    return end;
}

std::int64_t IndexTable::CompleteEditUnitEnd(CustomReader& reader, const Segment& segment, std::int64_t end)
{
    // Whole edit units come first and cut ones last, so the first cut one is found
    // by halving; in a finished file the last edit unit is whole and one look is
    // enough.
    const std::int64_t start = segment.indexStartPosition();
    if (end <= start)
        return end;
    auto whole = [&](std::int64_t p) {
        EditUnitExtent extent;
        return !ExtentIn(reader, segment, p, extent) || extent.complete;
    };
    if (whole(end - 1))
        return end;
    std::int64_t low = start, high = end - 1;  // [start, low) whole, [high, end) cut
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (whole(middle))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

}  // namespace Vexilo
