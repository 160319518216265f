/*
 * Writes the index segments of one body SID to the trace, for diagnosis. BuildIndexTable calls it
 * after the gathering, but it walks the partitions and parses the segments from the file again
 * instead of printing the table in memory. A segment gives one heading line, then its delta
 * entries, then its index entries in stored order, with their slice offsets and position table
 * where they have some. Only the presentation frame comes from the table itself, through
 * StoredToDisplayPosition.
 */
#include <cinttypes>
#include <cstdio>
#include <string>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/MXFIO/Partition.h"
#include "host/services/TraceLine.h"
#include "index/CustomReader.h"
#include "index/IndexTable.h"
#include "index/PartitionSegmentReader.h"

namespace Vexilo {

namespace {

// The arguments pass through C varargs, so each must match its conversion: 64-bit values need the
// PRI macros, and a std::string cannot be passed.
template <class... Args>
std::string Format(const char* format, Args... args)
{
    // Output beyond 511 characters is cut. Lists of open length are therefore appended to a
    // std::string one value at a time.
    char line[512];
    std::snprintf(line, sizeof(line), format, args...);
    return line;
}

// Only bits 4 and 5 decide the letter; the others are masked off. Flags 0x33 give 0x30 and so 'B',
// flags 0xc0 give 0 and so 'I'.
char PictureLetter(std::uint8_t flags)
{
    switch (flags & 0x30) {
    case 0x00:
        return 'I';
    case 0x10:
        return 'b';
    case 0x20:
        return 'P';
    default:
        return 'B';
    }
}

}  // namespace

void IndexTable::DumpFullTable(CustomReader& reader)
{
    // The sum of the durations printed so far, to compare with each segment's own start. After a
    // first segment of 250 edit units the second shows entry 250. A footer that repeats body
    // segments is counted again, as nothing drops duplicates here.
    std::int64_t editUnit = 0;
    try {
        for (Partition* partition = reader.headerPartition(); partition; partition = reader.nextPartition(partition)) {
            PartitionSegmentReader segments(reader, *partition);
            for (auto klv = segments.Next(); klv; klv = segments.Next()) {
                std::unique_ptr<Segment> segment;
                try {
                    // FixIndexEntries is not applied, so the last entry appears as the file has it
                    // and can differ from the one in the table. A segment that fails to parse is
                    // passed over without ending the dump.
                    segment = std::make_unique<Segment>(*klv);
                } catch (const MXF::SDK::Exceptions::BaseException&) {
                    continue;
                }
                if (segment->bodySID() != mBodySID)
                    continue;
                const std::int64_t start = segment->indexStartPosition();
                VEXILO_TRACE(kTraceVexilo, 1)
                    << Format("Index table segment (entry %" PRId64 ") found at 0x%08" PRIx64 ", with start frame %" PRId64
                              " containing %" PRId64 " = %zu entries, and %zu delta entries",
                              editUnit, klv->keyAbsoluteOffset(), start, segment->indexDuration(),
                              segment->indexEntryCount(), segment->deltaEntryCount())
                    << TraceEnd;
                editUnit += segment->indexDuration();
                for (std::size_t d = 0; d < segment->deltaEntryCount(); ++d) {
                    const auto& delta = segment->deltaEntry(d);
                    VEXILO_TRACE(kTraceVexilo, 1) << Format("\tPos:Slice %d:%d Offset %u", delta.posTableIndex,
                                                            delta.slice, delta.elementDelta)
                                                  << TraceEnd;
                }
                // Entries are listed by their number in the array, not by the declared duration,
                // so a segment with duration 0 still shows them.
                for (std::size_t i = 0; i < segment->indexEntryCount(); ++i) {
                    const auto entry = segment->indexEntry(i);
                    // In a segment starting at 250, entry 3 is stored frame 253; a key frame
                    // offset of -3 then points to stored frame 250.
                    const std::int64_t stored = start + static_cast<std::int64_t>(i);
                    VEXILO_TRACE(kTraceVexilo, 1)
                        << Format("\tStorageFrame: %" PRId64 " PresentationFrame: %" PRId64
                                  " TemporalOffset: %d KeyFrame: %" PRId64 "(sf) Flags: 0x%x Offset: 0x%" PRIx64 " (%c)",
                                  stored, StoredToDisplayPosition(stored), entry.temporalOffset,
                                  stored + entry.keyFrameOffset, entry.flags, entry.streamOffset,
                                  PictureLetter(entry.flags))
                        << TraceEnd;
                    if (!entry.sliceOffsets.empty()) {
                        std::string text = "\t\tSliceOffsets: ";
                        for (std::uint32_t offset : entry.sliceOffsets)
                            text += Format("0x%08x ", offset);
                        VEXILO_TRACE(kTraceVexilo, 1) << text << TraceEnd;
                    }
                    if (!entry.posTable.empty()) {
                        std::string text = "\t\tPosTable: ";
                        // The casts fit the values to %x; a negative one shows in two's
                        // complement, -1 as 0xffffffff.
                        for (const auto& value : entry.posTable)
                            text += Format("0x%08x / 0x%08x  ", static_cast<std::uint32_t>(value.numerator),
                                           static_cast<std::uint32_t>(value.denominator));
                        VEXILO_TRACE(kTraceVexilo, 1) << text << TraceEnd;
                    }
                }
            }
        }
    } catch (const MXF::SDK::Exceptions::BaseException&) {
        // A dump is a diagnostic: it stops where the file cannot be read.
    }
}

}  // namespace Vexilo
