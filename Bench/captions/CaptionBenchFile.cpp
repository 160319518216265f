/*
 * Builds an MXF file by working out the size and place of its parts first and then writing them in
 * one forward pass. The constructor encodes the header metadata and a single index segment,
 * derives the partition offsets from the byte sizes, and sends it all through Writer, which leaves
 * skipped ranges as holes. The bytes written must match those offsets exactly, since the partition
 * packs and the random index pack quote them. Instance keeps each finished file for later callers.
 */
#include "CaptionBenchFile.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MXF/SDK/DataIO/MemoryDataSink.h"
#include "MXF/SDK/GenericContainer/ElementKey.h"
#include "MXF/SDK/IndexTables/IndexSegmentData.h"
#include "MXF/SDK/KLV/BER.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/Packs/PartitionPack.h"
#include "MXF/SDK/Packs/RandomIndexPack.h"
#include "fixtures/CaptionFixtures.h"
#include "fixtures/FixtureLabels.h"
#include "fixtures/HeaderMetadataWriter.h"
#include "fixtures/Mpeg2Samples.h"

namespace {

namespace Packs = MXF::SDK::Packs;
namespace IndexTables = MXF::SDK::IndexTables;
namespace Labels = VexiloFixtures::Labels;
using Key = MXF::SDK::Types::UniversalLabel;
using MXF::SDK::DataIO::Memory::MemoryDataSink;

constexpr std::uint32_t kPictureBodySID = 1;
constexpr std::uint32_t kIndexSID = 2;
constexpr std::uint32_t kCaptionBodySID = 3;
// The pictures with real bytes; the rest are KLVs over holes.
constexpr std::int64_t kRealPictures = 250;
// What is gathered before it is written.
constexpr std::size_t kWriteChunk = 1 << 20;

const Key kPictureKey = MXF::SDK::GenericContainer::makeElementKey(0x15, 1, 0x05, 0);
const Key kCaptionKey = MXF::SDK::GenericContainer::makeElementKey(0x17, 1, 0x02, 0x01);

std::uint32_t TrackNumber(const Key& key) { return MXF::SDK::GenericContainer::readElementKey(key).trackNumber; }

// The header takes 20 bytes whatever the length, 16 of key and 4 of BER, and the offsets in the
// constructor count on that. One BER byte gives the count of the other three, so a value can have
// at most 16,777,215 bytes.
std::vector<std::uint8_t> KeyAndLength(const Key& key, std::uint64_t length)
{
    std::vector<std::uint8_t> header(key.data(), key.data() + 16);
    header.resize(20);
    MXF::SDK::KLV::BER::encode(length, header.data() + 16, 4);
    return header;
}

// The 436M element of edit unit U: one CDP with a CEA-608 pair; every one the
// same size.
std::vector<std::uint8_t> CaptionElement(std::int64_t u)
{
    // The character runs from 0x41 to 0x5A and starts over, so unit 27 carries 0x42. The 16-bit
    // number below wraps as well: unit 70,000 passes 4,464.
    const auto pair = VexiloFixtures::Cea608(static_cast<std::uint8_t>(0x41 + u % 26), 0x20);
    return VexiloFixtures::AncElementBytes(
        {VexiloFixtures::CaptionPacket(VexiloFixtures::CaptionDataPacket(static_cast<std::uint16_t>(u), {pair}))});
}

// Bytes written at increasing offsets, gathered into large writes; a jump
// forward leaves a hole.
class Writer {
public:
    explicit Writer(SparseBenchFile& file) : mFile(file) {}
    ~Writer() { Flush(); }
    void Put(const std::vector<std::uint8_t>& bytes) { Put(bytes.data(), bytes.size()); }
    void Put(const std::uint8_t* bytes, std::size_t size)
    {
        mPending.insert(mPending.end(), bytes, bytes + size);
        mAt += size;
        if (mPending.size() >= kWriteChunk)
            Flush();
    }
    void Skip(std::uint64_t bytes)
    {
        // Pending bytes belong at the old mStart, so they go out before it moves. With 100 bytes
        // pending from offset 0, Skip(50) writes them at 0 and leaves mStart and mAt at 150.
        Flush();
        mAt += bytes;
        mStart = mAt;
    }
    std::uint64_t At() const { return mAt; }
    void Flush()
    {
        if (!mPending.empty())
            mFile.WriteAt(mStart, mPending);
        mPending.clear();
        mStart = mAt;
    }

private:
    SparseBenchFile& mFile;
    std::vector<std::uint8_t> mPending;
    // File offset of the first pending byte; between calls mStart plus the pending size equals
    // mAt.
    std::uint64_t mStart = 0;
    std::uint64_t mAt = 0;
};

}  // namespace

const CaptionBenchFile& CaptionBenchFile::Instance(Layout layout, std::int64_t editUnits)
{
    // Held by pointer until the process exits, so the references handed out stay valid while other
    // layouts and lengths are added. If a constructor throws, its entry stays null and the next
    // call tries again.
    static std::map<std::pair<Layout, std::int64_t>, std::unique_ptr<CaptionBenchFile>> sFiles;
    std::unique_ptr<CaptionBenchFile>& file = sFiles[{layout, editUnits}];
    if (!file)
        file.reset(new CaptionBenchFile(layout, editUnits));
    return *file;
}

CaptionBenchFile::CaptionBenchFile(Layout layout, std::int64_t editUnits)
    : mFile("vexilo-caption-bench",
            std::string(layout == Layout::kOwnBodySID ? "captions_own_sid_" : "captions_frame_wrapped_") +
                std::to_string(editUnits) + ".mxf"),
      mEditUnits(editUnits)
{
    const bool own = layout == Layout::kOwnBodySID;
    const std::vector<std::uint8_t> frame = VexiloFixtures::IntraFrames().front().bytes;
    const std::uint64_t captionBytes = CaptionElement(0).size();
    const std::uint64_t pictureKLV = 20 + kPictureBytes;
    const std::uint64_t captionKLV = 20 + captionBytes;
    // Bytes of one edit unit in the picture partition: 20 + 10,240 = 10,260 when the captions have
    // their own partition, plus one caption KLV when they are interleaved.
    const std::uint64_t package = pictureKLV + (own ? 0 : captionKLV);

    VexiloFixtures::FixtureSpec spec;
    // Intra pictures under the long-GOP coding label: a stream of closed GOPs of one
    // picture each.
    spec.picture = VexiloFixtures::PictureKind::Mpeg2LongGop;
    spec.editUnits = static_cast<std::uint32_t>(editUnits);
    spec.index = VexiloFixtures::IndexKind::CBE;
    VexiloFixtures::MetadataPlan plan;
    plan.spec = &spec;
    VexiloFixtures::EssenceTrackPlan video;
    video.kind = 'V';
    video.trackID = 2;
    // Taken from the element key, so that the track in the metadata and the elements in the
    // essence cannot drift apart.
    video.trackNumber = TrackNumber(kPictureKey);
    video.containerLabel = Labels::kMpegEsFrame;
    VexiloFixtures::EssenceTrackPlan captions;
    captions.kind = 'D';
    captions.trackID = 3;
    captions.trackNumber = TrackNumber(kCaptionKey);
    captions.containerLabel = Labels::kAncFrame;
    plan.tracks = {video};
    if (own) {
        plan.secondTracks = {captions};
        plan.secondBodySID = kCaptionBodySID;
        plan.essenceContainers = {Labels::kMpegEsFrame, Labels::kAncFrame};
    } else {
        plan.tracks.push_back(captions);
        plan.essenceContainers = {Labels::kMpegEsFrame, Labels::kAncFrame, Labels::kMultipleWrappings};
    }
    plan.operationalPattern = Labels::kOP1a;
    plan.duration = editUnits;
    plan.indexSID = kIndexSID;
    plan.bodySID = kPictureBodySID;
    const std::vector<std::uint8_t> metadata = VexiloFixtures::WriteHeaderMetadata(plan);

    IndexTables::IndexSegmentData segment;
    segment.itemOrder = IndexTables::IndexSegmentData::standardItemOrder();
    segment.instanceUID = {0x63, 0x61, 0x70, 0x74, 0x69, 0x6f, 0x6e, 0x73, 0, 0, 0, 0, 0, 0, 0, 1};
    segment.editRateNumerator = 25;
    segment.editRateDenominator = 1;
    segment.startPosition = 0;
    segment.duration = editUnits;
    // With one fixed size for all units, unit u starts at u times this value and no entry per
    // picture is needed. This holds only while each package is written at exactly this size.
    segment.editUnitByteCount = static_cast<std::uint32_t>(package);
    segment.indexSID = kIndexSID;
    segment.bodySID = kPictureBodySID;
    segment.deltaEntries = {IndexTables::DeltaEntry{0, 0, 0}};
    if (!own)
        segment.deltaEntries.push_back(IndexTables::DeltaEntry{0, 0, static_cast<std::uint32_t>(pictureKLV)});
    const std::vector<std::uint8_t> index = IndexTables::encodeIndexSegment(segment);

    // The container labels of the plan go into each pack, so they must be final before packBytes
    // is measured below.
    auto pack = [&](std::uint8_t kind, std::uint64_t at, std::uint64_t previous, std::uint64_t footer,
                    std::uint64_t headerBytes, std::uint64_t indexBytes, std::uint32_t bodySID) {
        Packs::PartitionPack p;
        p.setKind(kind);
        p.setStatus(Packs::kClosedComplete);
        p.thisPartition = at;
        p.previousPartition = previous;
        p.footerPartition = footer;
        p.headerByteCount = headerBytes;
        p.indexByteCount = indexBytes;
        p.indexSID = indexBytes ? kIndexSID : 0;
        p.bodySID = bodySID;
        p.operationalPattern = Labels::kOP1a;
        p.essenceContainers = plan.essenceContainers;
        MemoryDataSink out;
        p.serialize(out);
        return out.bytes();
    };
    // Every pack has the same size, so every place is known before writing.
    const std::uint64_t packBytes = pack(Packs::kHeaderPartition, 0, 0, 0, 0, 0, 0).size();
    const std::uint64_t pictureBody = packBytes + metadata.size();
    const std::uint64_t captionBody = pictureBody + packBytes + package * static_cast<std::uint64_t>(editUnits);
    // Without a caption partition nothing is added, and the footer starts right where the pictures
    // end.
    const std::uint64_t footer = captionBody + (own ? packBytes + captionKLV * static_cast<std::uint64_t>(editUnits) : 0);

    Writer out(mFile);
    Packs::RandomIndexPack rip;
    out.Put(pack(Packs::kHeaderPartition, 0, 0, footer, metadata.size(), 0, 0));
    out.Put(metadata);
    rip.add(0, 0);
    out.Put(pack(Packs::kBodyPartition, pictureBody, 0, footer, 0, 0, kPictureBodySID));
    rip.add(kPictureBodySID, pictureBody);
    const std::vector<std::uint8_t> pictureHeader = KeyAndLength(kPictureKey, kPictureBytes);
    for (std::int64_t u = 0; u < editUnits; ++u) {
        if (own && u == kRealPictures) {
            // Nothing reads these pictures: one fill KLV over a hole stands for
            // them, so that the file takes little room on the disk.
            const std::uint64_t rest = static_cast<std::uint64_t>(editUnits - u) * pictureKLV;
            std::vector<std::uint8_t> fill(MXF::SDK::KLV::Keys::kFill.data(), MXF::SDK::KLV::Keys::kFill.data() + 16);
            fill.resize(16 + 9);
            // The fill must cover exactly the pictures it replaces, or captionBody would be wrong.
            // For three hours that is 269,750 * 10,260 = 2,767,635,000 bytes, too many for a
            // 4-byte BER length, hence the 9-byte form; 25 of them are the fill's own key and
            // length.
            MXF::SDK::KLV::BER::encode(rest - fill.size(), fill.data() + 16, 9);
            out.Put(fill);
            out.Skip(rest - fill.size());
            break;
        }
        out.Put(pictureHeader);
        if (u < kRealPictures) {
            std::vector<std::uint8_t> picture(frame);
            // Zeros bring the frame up to the fixed element size; a frame of more than 10,240
            // bytes would be cut here.
            picture.resize(kPictureBytes, 0);
            out.Put(picture);
        } else {
            out.Skip(kPictureBytes);
        }
        if (!own) {
            out.Put(KeyAndLength(kCaptionKey, captionBytes));
            out.Put(CaptionElement(u));
        }
    }
    // Each pack points back to the partition before it, so the footer names the caption partition
    // if there is one and the picture partition otherwise.
    std::uint64_t previous = pictureBody;
    if (own) {
        out.Put(pack(Packs::kBodyPartition, captionBody, previous, footer, 0, 0, kCaptionBodySID));
        rip.add(kCaptionBodySID, captionBody);
        previous = captionBody;
        for (std::int64_t u = 0; u < editUnits; ++u) {
            out.Put(KeyAndLength(kCaptionKey, captionBytes));
            out.Put(CaptionElement(u));
        }
    }
    out.Put(pack(Packs::kFooterPartition, footer, previous, footer, 0, index.size(), 0));
    out.Put(index);
    rip.add(0, footer);
    MemoryDataSink tail;
    rip.serialize(tail);
    out.Put(tail.bytes());
    // Must come before Close, so that the destructor of the writer finds nothing left to write to
    // a closed file.
    out.Flush();
    // The logical size, holes included.
    mSize = out.At();
    mFile.Close();
}
