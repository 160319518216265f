/*
 * Builds a large, mostly empty MXF recording from a small real one. The fixture writer makes a
 * 250-unit sample, whose pictures become the first body and whose index segment is the template
 * for all the others. The constructor then works out where each partition starts, because every
 * pack names the footer's offset, and only after that writes header, bodies, footer and Random
 * Index Pack in file order. Sizes used in the layout must therefore match the bytes written later.
 * Instance() runs this once and shares the result.
 */
#include "LongGopInfoFile.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "MXF/SDK/DataIO/MemoryDataSink.h"
#include "MXF/SDK/IndexTables/IndexSegmentData.h"
#include "MXF/SDK/Packs/PartitionPack.h"
#include "MXF/SDK/Packs/RandomIndexPack.h"
#include "fixtures/FixtureLabels.h"
#include "fixtures/FixtureLayout.h"
#include "fixtures/HeaderMetadataWriter.h"

namespace {

namespace Packs = MXF::SDK::Packs;
namespace IndexTables = MXF::SDK::IndexTables;
namespace Labels = VexiloFixtures::Labels;
using MXF::SDK::DataIO::Memory::MemoryDataSink;

// Metadata, packs and index segments all use these two numbers; they must agree for the index to
// be matched to its essence.
constexpr std::uint32_t kBodySID = 1;
constexpr std::uint32_t kIndexSID = 2;

// Used for the 250-unit sample and again for the full-length metadata, so the header describes the
// same kind of pictures that the first body holds.
VexiloFixtures::FixtureSpec Spec(std::uint32_t editUnits)
{
    VexiloFixtures::FixtureSpec spec;
    spec.picture = VexiloFixtures::PictureKind::Mpeg2LongGop;
    spec.editUnits = editUnits;
    spec.index = VexiloFixtures::IndexKind::VBE;
    spec.indexPlace = VexiloFixtures::IndexPlace::Footer;
    spec.bodySID = kBodySID;
    spec.indexSID = kIndexSID;
    // Ten hours counted in frames at 25 per second: 900,000.
    spec.startTimecode = 10 * 3600 * 25;
    return spec;
}

}  // namespace

const LongGopInfoFile& LongGopInfoFile::Instance()
{
    static LongGopInfoFile sFile;
    return sFile;
}

LongGopInfoFile::LongGopInfoFile() : mFile("vexilo-info-bench", "mpeg2_longgop_3h_25fps.mxf")
{
    // The first body's pictures and their index entries, from the fixture writer.
    const VexiloFixtures::FixtureSpec shortSpec = Spec(static_cast<std::uint32_t>(kUnitsPerPartition));
    const VexiloFixtures::Fixture sample = VexiloFixtures::BuildFixture(shortSpec);
    // Starting from the two extremes, a sample without elements leaves start above end and is
    // caught by the check below.
    std::uint64_t essenceStart = UINT64_MAX, essenceEnd = 0;
    for (const auto& element : sample.layout.elements) {
        essenceStart = std::min(essenceStart, element.keyOffset);
        essenceEnd = std::max(essenceEnd, element.valueOffset + element.valueLength);
    }
    // This also guards the front() call on the segments further down.
    if (sample.layout.segments.empty() || essenceStart >= essenceEnd)
        throw std::runtime_error("the fixture writer gave no indexed essence");
    const std::vector<std::uint8_t> essence(sample.bytes.begin() + static_cast<std::ptrdiff_t>(essenceStart),
                                            sample.bytes.begin() + static_cast<std::ptrdiff_t>(essenceEnd));
    const IndexTables::IndexSegmentData firstSegment = sample.layout.segments.front().data;
    // The later bodies are as large as 250 pictures of about 10 KB; their index
    // entries keep the first body's offsets within each.
    const std::uint64_t realBytes = essence.size();
    // At least 2,500,000 bytes per later body, and no less than the real one, so that the first
    // body's offsets still fall inside every body they are reused for.
    const std::uint64_t holeBytes = std::max<std::uint64_t>(realBytes, kUnitsPerPartition * 10000);
    auto bodyBytes = [&](std::int64_t k) { return k == 0 ? realBytes : holeBytes; };
    // Offset of body k within the essence stream, with packs and index segments left out. With
    // holes of 2,500,000 bytes, body 3 starts at realBytes + 5,000,000.
    auto streamStart = [&](std::int64_t k) {
        return k == 0 ? 0 : realBytes + static_cast<std::uint64_t>(k - 1) * holeBytes;
    };

    // The header metadata of the whole recording.
    VexiloFixtures::FixtureSpec spec = Spec(static_cast<std::uint32_t>(kEditUnits));
    VexiloFixtures::MetadataPlan plan;
    // The plan keeps a pointer, so spec has to live until the metadata is written.
    plan.spec = &spec;
    VexiloFixtures::EssenceTrackPlan video;
    video.kind = 'V';
    video.trackID = 2;
    // Taken from the sample, so that the track in the header refers to the elements copied into
    // the first body.
    video.trackNumber = sample.layout.tracks.front().trackNumber;
    video.containerLabel = Labels::kMpegEsFrame;
    plan.tracks = {video};
    plan.essenceContainers = {Labels::kMpegEsFrame};
    plan.operationalPattern = Labels::kOP1a;
    plan.duration = kEditUnits;
    plan.indexSID = kIndexSID;
    plan.bodySID = kBodySID;
    const std::vector<std::uint8_t> metadata = VexiloFixtures::WriteHeaderMetadata(plan);

    // Each call starts from a fresh copy of the sample's segment, so the shift of the stream
    // offsets below does not add up from one partition to the next.
    auto segment = [&](std::int64_t partition) {
        IndexTables::IndexSegmentData d = firstSegment;
        d.startPosition = partition * kUnitsPerPartition;
        d.duration = kUnitsPerPartition;
        // Two bytes keep the identifiers distinct, as there are more than 256 partitions: number
        // 1079 gives 04 37.
        d.instanceUID[12] = static_cast<std::uint8_t>(partition >> 8);
        d.instanceUID[13] = static_cast<std::uint8_t>(partition);
        d.indexSID = kIndexSID;
        d.bodySID = kBodySID;
        for (auto& entry : d.entries)
            entry.streamOffset += streamStart(partition);
        return IndexTables::encodeIndexSegment(d);
    };
    auto pack = [&](std::uint8_t kind, std::uint64_t at, std::uint64_t previous, std::uint64_t footer,
                    std::uint64_t headerBytes, std::uint64_t indexBytes, std::uint32_t bodySID,
                    std::uint64_t bodyOffset) {
        Packs::PartitionPack p;
        p.setKind(kind);
        p.setStatus(Packs::kClosedComplete);
        p.thisPartition = at;
        p.previousPartition = previous;
        p.footerPartition = footer;
        p.headerByteCount = headerBytes;
        p.indexByteCount = indexBytes;
        // A partition without index bytes carries index SID 0, as the header and the first body
        // do.
        p.indexSID = indexBytes ? kIndexSID : 0;
        p.bodySID = bodySID;
        p.bodyOffset = bodyOffset;
        p.operationalPattern = Labels::kOP1a;
        p.essenceContainers = {Labels::kMpegEsFrame};
        MemoryDataSink out;
        p.serialize(out);
        return out.bytes();
    };

    // Every pack has the same size, so the footer's place is known before writing.
    const std::size_t packBytes = pack(Packs::kHeaderPartition, 0, 0, 0, 0, 0, 0, 0).size();
    // The layout counts on every encoded segment having this length. They hold the same number of
    // entries and differ in field values alone.
    const std::size_t segmentBytes = segment(0).size();
    // 270,000 / 250 = 1080 bodies with no remainder; a remainder would leave edit units out of the
    // file.
    const std::int64_t bodies = kEditUnits / kUnitsPerPartition;
    const std::uint64_t firstBody = packBytes + metadata.size();
    // Body k starts after the header, k earlier bodies and the k - 1 segments
    // carried by bodies 1 .. k - 1, the first body carrying none.
    std::vector<std::uint64_t> starts(static_cast<std::size_t>(bodies) + 1);
    std::uint64_t at = firstBody;
    for (std::int64_t k = 0; k < bodies; ++k) {
        starts[static_cast<std::size_t>(k)] = at;
        // Body 2, for example, starts at firstBody plus two packs, one segment, realBytes and
        // holeBytes.
        at += packBytes + (k > 0 ? segmentBytes : 0) + bodyBytes(k);
    }
    const std::uint64_t footerAt = at;
    starts[static_cast<std::size_t>(bodies)] = footerAt;

    Packs::RandomIndexPack rip;
    std::vector<std::uint8_t> head = pack(Packs::kHeaderPartition, 0, 0, footerAt, metadata.size(), 0, 0, 0);
    head.insert(head.end(), metadata.begin(), metadata.end());
    mFile.WriteAt(0, head);
    rip.add(0, 0);
    std::uint64_t previous = 0;
    for (std::int64_t k = 0; k < bodies; ++k) {
        const std::uint64_t start = starts[static_cast<std::size_t>(k)];
        // Stays empty for body 0, which makes the pack's index byte count and index SID zero.
        std::vector<std::uint8_t> index;
        if (k > 0)
            index = segment(k - 1);
        std::vector<std::uint8_t> bytes = pack(Packs::kBodyPartition, start, previous, footerAt, 0, index.size(),
                                               kBodySID, streamStart(k));
        bytes.insert(bytes.end(), index.begin(), index.end());
        if (k == 0) {
            bytes.insert(bytes.end(), essence.begin(), essence.end());
        } else {
            // The essence is a hole; one fill KLV keeps the body a valid run of KLVs.
            const std::vector<std::uint8_t> fill = FillHeader(bodyBytes(k) - kFillHeaderSize);
            // The fill's own header counts towards the body, so its value is that much shorter.
            // Just the header is written; the value stays a hole up to the next partition.
            bytes.insert(bytes.end(), fill.begin(), fill.end());
        }
        mFile.WriteAt(start, bytes);
        rip.add(kBodySID, start);
        previous = start;
    }
    // previous now holds the start of the last body, which closes the backward chain of packs.
    std::vector<std::uint8_t> footer = pack(Packs::kFooterPartition, footerAt, previous, footerAt, 0, segmentBytes, 0, 0);
    const std::vector<std::uint8_t> last = segment(bodies - 1);
    footer.insert(footer.end(), last.begin(), last.end());
    MemoryDataSink tail;
    // The footer must be added before the pack is serialized, giving 1082 entries with the header
    // and the bodies.
    rip.add(0, footerAt);
    rip.serialize(tail);
    footer.insert(footer.end(), tail.bytes().begin(), tail.bytes().end());
    mFile.WriteAt(footerAt, footer);
    mSize = footerAt + footer.size();
    mFile.Close();
}
