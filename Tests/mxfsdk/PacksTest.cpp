// Packs, the RIP and partition navigation over small files built in memory.
#include <gtest/gtest.h>

#include "MXF/SDK/DataIO/MemoryDataSink.h"
#include "MXF/SDK/DataIO/MemoryDataSource.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/KLV/Reader.h"
#include "MXF/SDK/KLV/Writing.h"
#include "MXF/SDK/MXFIO/Reader.h"
#include "MXF/SDK/Packs/PrimerPack.h"

using namespace MXF::SDK;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The same key is written for each essence element, so comparing a packet's key with it tells
// essence apart from fill and index segments. The tests also borrow it as a plain 16-byte label,
// for an essence container and for a primer entry.
const Types::UniversalLabel kPicture{0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x01,
                                     0x0d, 0x01, 0x03, 0x01, 0x15, 0x01, 0x05, 0x00};

// Writes a small file: header, one body partition with `elements` picture KLVs of
// `elementSize` bytes, footer with one index segment, and optionally a RIP.
struct FileBuilder {
    // The builder records where it put the partitions while it writes, so a test reads bodyOffset
    // and footerOffset only after build(). Both count from the header pack and leave out the
    // run-in, as the offsets stored in MXF packs do.
    DataIO::Memory::MemoryDataSink sink;
    std::uint64_t headerOffset = 0, bodyOffset = 0, footerOffset = 0;
    std::uint64_t runIn = 0;
    std::uint64_t footerPointer = ~0ull;  // ~0: the real footer
    std::uint8_t headerStatus = Packs::kClosedComplete;
    bool rip = true;
    // Stream position of the first essence byte in the body partition. A value above 0 makes the
    // partition look like a later piece of a longer stream.
    std::uint64_t bodyStreamOffset = 0;

    // Writes front to back and then patches, because the header and body packs name the footer's
    // offset before the footer has been placed. The sizes written into the packs must agree with
    // the packets that follow them, or a reader would look for the next structure in the wrong
    // place.
    Bytes build(int elements = 3, std::size_t elementSize = 100)
    {
        // The run-in is all zero bytes, so no partition key can be found in it by accident. With
        // runIn 0 nothing is written and the header starts the file.
        Bytes runInBytes(runIn, 0x00);
        sink.write(runInBytes.data(), runInBytes.size());
        // Header: pack, then 64 bytes of "metadata" (a fill KLV).
        Packs::PartitionPack header;
        header.setStatus(headerStatus);
        header.headerByteCount = 64;
        const std::uint64_t headerPackSize = header.serialize(sink);
        // A fill packet costs 16 key bytes and 4 length bytes, so 44 value bytes bring it to
        // exactly the 64 bytes declared in headerByteCount.
        Bytes fill(64 - 20, 0);
        KLV::writePacket(sink, KLV::Keys::kFill, fill, 4);
        // The sink counts from the start of the file, while packs count from the header. With a
        // run-in of 1000 the two differ by 1000, hence the subtraction here and for the footer.
        bodyOffset = sink.absoluteOffset() - runIn;
        Packs::PartitionPack body;
        body.setKind(Packs::kBodyPartition);
        body.bodySID = 1;
        body.bodyOffset = bodyStreamOffset;
        body.thisPartition = bodyOffset;
        body.serialize(sink);
        Bytes element(elementSize, 0x5A);
        for (int i = 0; i < elements; ++i) {
            // The first value byte carries the element's number, so a test can tell which element
            // it landed on. This needs elementSize to be at least 1.
            element[0] = static_cast<std::uint8_t>(i);
            KLV::writePacket(sink, kPicture, element, 4);
        }
        footerOffset = sink.absoluteOffset() - runIn;
        Packs::PartitionPack footer;
        footer.setKind(Packs::kFooterPartition);
        footer.thisPartition = footerOffset;
        footer.previousPartition = bodyOffset;
        footer.footerPartition = footerOffset;
        footer.indexSID = 2;
        Bytes segment(40, 0);
        // Counts the whole index packet and not just its value: 16 key bytes, 4 length bytes and
        // 40 value bytes give 60.
        footer.indexByteCount = 16 + 4 + segment.size();
        footer.serialize(sink);
        KLV::writePacket(sink, KLV::Keys::kIndexTableSegment, segment, 4);
        if (rip) {
            Packs::RandomIndexPack pack;
            // Body SID 0 marks a partition without essence, here the header and the footer. The
            // header's offset is 0 even behind a run-in.
            pack.add(0, 0);
            pack.add(1, bodyOffset);
            pack.add(0, footerOffset);
            pack.serialize(sink);
        }
        // Patch the footer pointers into the header and body packs.
        Bytes out = sink.bytes();
        (void)headerPackSize;
        // All ones selects the footer just written. Other values go into the file as they are, 0
        // included, so a test can store a pointer that leads nowhere.
        const std::uint64_t pointer = footerPointer == ~0ull ? footerOffset : footerPointer;
        // The footer pack is left out because it received its own offset before it was serialized.
        // Pack positions in the buffer do include the run-in.
        for (std::uint64_t packAt : {runIn, runIn + bodyOffset}) {
            // The sum is 44: 20 bytes of key and length, 8 of versions and KAG size, then two
            // 8-byte offsets. It holds only while the pack length is written in 4 bytes.
            const std::uint64_t field = packAt + 20 + 8 + 16;  // key, BER(4), versions+KAG, this, previous
            // The most significant byte goes first: i = 0 shifts by 56 bits, i = 7 by none.
            for (int i = 0; i < 8; ++i)
                out[field + i] = static_cast<std::uint8_t>(pointer >> (56 - 8 * i));
        }
        return out;
    }
};

// Keeps a file's bytes, the source over them and the reader together. Members are initialised in
// the order they are declared, so bytes has to stay ahead of source, which takes its pointer and
// size, and source ahead of reader.
struct Opened {
    explicit Opened(Bytes b) : bytes(std::move(b)), source(bytes.data(), bytes.size()), reader(source, {}) {}
    Bytes bytes;
    DataIO::Memory::MemoryDataSource source;
    MXFIO::Reader2 reader;
};

// Gives a test a way to call the loadRIP overload that takes a finished pack instead of reading
// one from the file. Ownership of the pack goes in with the call.
class AdoptingReader : public MXFIO::Reader2 {
public:
    using Reader2::Reader2;
    bool adopt(std::unique_ptr<Packs::RandomIndexPack> pack) { return loadRIP(std::move(pack)); }
};

}  // namespace

TEST(PartitionPackFields, RoundTripWithKindsAndStatus)
{
    Packs::PartitionPack pack;
    pack.setKind(Packs::kBodyPartition);
    pack.setStatus(Packs::kOpenComplete);
    pack.KAGSize = 512;
    // Needs more than 32 bits, so a field written or read at half its width would show up in the
    // comparison.
    pack.thisPartition = 0x123456789ull;
    pack.bodySID = 7;
    pack.indexSID = 8;
    pack.bodyOffset = 99;
    pack.operationalPattern = Types::UniversalLabel(std::string("06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.09.00"));
    pack.essenceContainers.push_back(kPicture);
    DataIO::Memory::MemoryDataSink sink;
    pack.serialize(sink);
    DataIO::Memory::MemoryDataSource source(sink.data(), sink.size());
    KLV::Reader reader(source);
    auto packet = reader.nextKLV();
    ASSERT_TRUE(packet);
    Packs::PartitionPack read(*packet);
    EXPECT_TRUE(read.isBody());
    EXPECT_TRUE(read.isOpen());
    EXPECT_TRUE(read.isComplete());
    EXPECT_EQ(read.KAGSize, 512u);
    EXPECT_EQ(read.thisPartition, 0x123456789ull);
    EXPECT_EQ(read.bodySID, 7u);
    EXPECT_EQ(read.bodyOffset, 99u);
    EXPECT_EQ(read.operationalPattern, pack.operationalPattern);
    ASSERT_EQ(read.essenceContainers.size(), 1u);
    EXPECT_EQ(read.berLength(), 4u);
    // The pack's length covers the full packet with key and length field, so it equals all that
    // was written.
    EXPECT_EQ(read.packLength(), sink.size());
}

TEST(PartitionPackFields, BatchThatDoesNotFitIsRefused)
{
    Packs::PartitionPack pack;
    DataIO::Memory::MemoryDataSink sink;
    pack.serialize(sink);
    Bytes bytes = sink.bytes();
    // The label count is a 4-byte field at value byte 80, behind 20 bytes of key and length; + 3
    // reaches its lowest byte. The pack was written without labels, so the batch has no bytes to
    // hold what the count now claims.
    bytes[20 + 80 + 3] = 0xff;  // essence container count: 255 labels in a 0-label batch
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    KLV::Reader reader(source);
    auto packet = reader.nextKLV();
    EXPECT_THROW(Packs::PartitionPack{*packet}, Exceptions::InvalidLength);
}

TEST(PrimerPackTags, StaticAndDynamicTagsBothWays)
{
    // Two tags from different ranges: 0x3c0a is a static one, and 0xffe0 lies in the dynamic range
    // from 0x8000 up. Lookup is then checked from tag to label and from label to tag.
    Packs::PrimerPack primer;
    const Types::UniversalLabel bitRate(std::string("06.0e.2b.34.01.01.01.05.04.01.06.02.01.0b.00.00"));
    primer.add(0x3c0a, Types::UniversalLabel(std::string("06.0e.2b.34.01.01.01.01.01.01.15.02.00.00.00.00")));
    primer.add(0xffe0, bitRate);
    DataIO::Memory::MemoryDataSink sink;
    primer.serialize(sink);
    DataIO::Memory::MemoryDataSource source(sink.data(), sink.size());
    KLV::Reader reader(source);
    auto packet = reader.nextKLV();
    ASSERT_TRUE(Packs::isPrimerPack(packet->key()));
    Packs::PrimerPack read(*packet);
    ASSERT_TRUE(read.find(0xffe0));
    EXPECT_EQ(*read.find(0xffe0), bitRate);
    Types::LocalTag tag;
    ASSERT_TRUE(read.findTag(bitRate, tag));
    EXPECT_EQ(tag.value(), 0xffe0);
    EXPECT_FALSE(read.find(0x1234));
    // The label is not in the primer yet, so it needs a new tag, and that has to come from the
    // dynamic range.
    EXPECT_TRUE(read.findOrAdd(kPicture, 0).isDynamic());
}

TEST(RandomIndexPackEntries, OffsetOrderAndPerBodySID)
{
    // Entries are added out of order on purpose. They end up sorted by offset, with one entry per
    // offset: 0, 100, 3000 and 5000.
    Packs::RandomIndexPack rip;
    rip.add(0, 5000);
    rip.add(1, 100);
    rip.add(0, 0);
    rip.add(1, 3000);
    rip.add(2, 3000);  // replaces the entry at 3000
    ASSERT_EQ(rip.size(), 4u);
    EXPECT_EQ(rip.entries()[1].offset, 100u);
    EXPECT_EQ(rip.find(3000)->bodySID, 2u);
    EXPECT_EQ(rip.find(3001), nullptr);
    // The second entry for SID 1 was at 3000 and has been taken over by SID 2, which leaves SID 1
    // with the one at 100.
    EXPECT_EQ(rip.partitionCount(1), 1u);
    EXPECT_EQ(rip.entriesForBodySID(0).back().offset, 5000u);
    // The neighbours of an offset come from the sorted order, not from the order of adding. Before
    // the first entry there is none, so the result is null.
    EXPECT_EQ(rip.next(100)->offset, 3000u);
    EXPECT_EQ(rip.previous(100)->offset, 0u);
    EXPECT_EQ(rip.previous(0), nullptr);
}

// One way to spoil the end of a good file. The function changes the bytes in place and may also
// shorten them.
struct TailCase {
    const char* what;
    std::function<void(Bytes&)> damage;
};

TEST(RandomIndexPackLoading, FalseForEveryTailThatIsNoRIP)
{
    // Damage is placed by counting back from the end, where a RIP finishes with a 4-byte overall
    // length. Setting the top byte of that to 0x7f claims about 2 GiB. Before it stand three
    // 12-byte entries, so the first entry begins 40 bytes from the end. The byte 33 from the end
    // is the fourth of its 8-byte offset, and 0x7f there moves the offset beyond 2^38.
    const TailCase cases[] = {
        {"cut by one byte", [](Bytes& b) { b.pop_back(); }},
        {"overall length larger than the file", [](Bytes& b) { b[b.size() - 4] = 0x7f; }},
        {"overall length 0", [](Bytes& b) { std::fill(b.end() - 4, b.end(), 0); }},
        {"wrong key", [](Bytes& b) { b[b.size() - 57 + 13] = 0x12; }},
        {"entry past the end", [](Bytes& b) { b[b.size() - 57 + 20 + 4] = 0x7f; }},
        {"empty file", [](Bytes& b) { b.clear(); }},
        {"three bytes", [](Bytes& b) { b.resize(3); }},
    };
    FileBuilder builder;
    const Bytes good = builder.build();
    {
        // The undamaged file has to load first; otherwise the failures below would prove nothing
        // about the damage.
        Opened file(good);
        ASSERT_TRUE(file.reader.loadRIP());
        EXPECT_EQ(file.reader.rip()->size(), 3u);
    }
    for (const auto& c : cases) {
        Bytes bytes = good;
        c.damage(bytes);
        Opened file(bytes);
        EXPECT_FALSE(file.reader.loadRIP()) << c.what;
        // A refused load must leave no half-read pack behind, since navigation would otherwise
        // rely on it.
        EXPECT_EQ(file.reader.rip(), nullptr) << c.what;
    }
}

// An empty or null pack is turned down and leaves the reader without a RIP, so partitions are
// still found from the file itself. A filled pack is then accepted, although the file holds none.
TEST(RandomIndexPackLoading, AdoptingRefusesAnEmptyPack)
{
    FileBuilder builder;
    builder.rip = false;
    Bytes bytes = builder.build();
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    AdoptingReader reader(source, {});
    EXPECT_FALSE(reader.loadRIP());
    EXPECT_FALSE(reader.adopt(std::make_unique<Packs::RandomIndexPack>()));
    EXPECT_FALSE(reader.adopt(nullptr));
    EXPECT_EQ(reader.rip(), nullptr);
    EXPECT_TRUE(reader.footerPartition());  // own navigation still works
    auto pack = std::make_unique<Packs::RandomIndexPack>();
    pack->add(0, 0);
    pack->add(1, builder.bodyOffset);
    pack->add(0, builder.footerOffset);
    EXPECT_TRUE(reader.adopt(std::move(pack)));
    ASSERT_TRUE(reader.rip());
    // The first step after adoption has to lead from the header to the body partition, the one
    // with SID 1.
    EXPECT_EQ(reader.nextPartition(reader.headerPartition())->pack().bodySID, 1u);
}

// expectFromHeader is about the header's pointer alone, expectFooter about the lookup with its
// fallbacks. Keeping them apart shows whether a footer was found although the pointer was of no
// use.
struct FooterCase {
    const char* what;
    std::uint8_t headerStatus;
    std::uint64_t footerPointer;  // ~0: the real footer
    bool keepFooter;
    bool expectFromHeader;
    bool expectFooter;
};

TEST(FooterLookup, HeaderPointerAndFallbacks)
{
    // The pointer is believed only if a footer pack stands where it leads: 0 leads to the header,
    // the next row to the body and 2^30 far past the end. In these three rows the footer must be
    // found by other means. In the last row the pointer is right but the footer is cut off, so
    // there is none to find.
    const FooterCase cases[] = {
        {"complete file", Packs::kClosedComplete, ~0ull, true, true, true},
        {"pointer 0 as a growing file writes it", Packs::kOpenIncomplete, 0, true, false, true},
        {"pointer at the body partition", Packs::kClosedComplete, 1, true, false, true},
        {"pointer past the end", Packs::kClosedComplete, 1 << 30, true, false, true},
        {"cut before the footer", Packs::kClosedComplete, ~0ull, false, false, false},
    };
    for (const auto& c : cases) {
        FileBuilder builder;
        builder.headerStatus = c.headerStatus;
        builder.rip = c.keepFooter;
        Bytes bytes = builder.build();
        // The 1 in the table is a marker for the body partition, whose offset is known only after
        // a first build.
        if (c.footerPointer == 1)
            builder.footerPointer = builder.bodyOffset;
        else
            builder.footerPointer = c.footerPointer;
        bytes = FileBuilder{builder}.build();
        if (!c.keepFooter)
            bytes.resize(builder.footerOffset);
        // Each case runs with and without a RIP loaded, and the answers must agree. The result of
        // loadRIP is not checked because the cut file has none.
        for (bool rip : {false, true}) {
            Opened file(bytes);
            if (rip)
                file.reader.loadRIP();
            EXPECT_EQ(file.reader.lastPartitionFromHeaderFooterOffset() != nullptr, c.expectFromHeader) << c.what;
            auto* footer = file.reader.footerPartition();
            EXPECT_EQ(footer != nullptr, c.expectFooter) << c.what;
            // There is a last partition in each case: the footer, or the body partition when the
            // footer has been cut off.
            auto* last = file.reader.lastPartition();
            ASSERT_TRUE(last) << c.what;
            EXPECT_EQ(last->pack().isFooter(), c.keepFooter) << c.what;
            // Compares pointers, so both calls have to return the same partition object and not
            // two equal ones.
            EXPECT_EQ(file.reader.lastPartition(2097152), last) << c.what;
        }
    }
}

TEST(PartitionNavigation, NullPastEitherEndAndBySID)
{
    FileBuilder builder;
    // Without a RIP, the steps in both directions depend on what the partition packs say.
    builder.rip = false;
    Opened file(builder.build());
    auto& reader = file.reader;
    auto* header = reader.headerPartition();
    ASSERT_TRUE(header);
    EXPECT_EQ(reader.previousPartition(header), nullptr);
    auto* body = reader.nextPartition(header);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->partitionAbsoluteOffset(), builder.bodyOffset);
    auto* footer = reader.nextPartition(body);
    ASSERT_TRUE(footer);
    EXPECT_TRUE(footer->pack().isFooter());
    EXPECT_EQ(reader.nextPartition(footer), nullptr);
    // With a SID given, partitions of other SIDs are passed over. From the body itself nothing
    // further matches, as the search starts after the given partition.
    EXPECT_EQ(reader.nextPartition(header, 1), body);
    EXPECT_EQ(reader.nextPartition(body, 1), nullptr);
    EXPECT_EQ(reader.previousPartition(footer, 1), body);
    EXPECT_EQ(reader.previousPartition(footer, 9), nullptr);
    // An offset counts only if a partition pack starts exactly there; one byte further is no
    // partition.
    EXPECT_EQ(reader.partitionAtOffset(builder.bodyOffset + 1), nullptr);
    EXPECT_EQ(reader.partitionAtOffset(1ull << 40), nullptr);
    EXPECT_EQ(reader.nextPartition(nullptr), nullptr);
    // Only the header declares header metadata and its status is closed and complete, so the
    // searches from the front and from the back meet at it.
    EXPECT_EQ(reader.firstPartitionWithFinalMetadata(), header);
    EXPECT_EQ(reader.backwardFirstPartitionWithFinalMetadata(), header);
}

TEST(PartitionNavigation, RunInBeforeTheHeader)
{
    FileBuilder builder;
    builder.runIn = 1000;
    Opened file(builder.build());
    EXPECT_TRUE(file.reader.loadRIP());
    auto* header = file.reader.headerPartition();
    ASSERT_TRUE(header);
    EXPECT_EQ(file.reader.runInLength(), 1000u);
    // This offset counts from the start of the file, run-in included, whereas partitionAtOffset
    // takes the offset as packs and RIP store it. Mixing the two would miss by 1000 bytes here.
    EXPECT_EQ(header->partitionAbsoluteOffset(), 1000u);
    auto* body = file.reader.nextPartition(header);
    ASSERT_TRUE(body);
    EXPECT_EQ(body, file.reader.partitionAtOffset(builder.bodyOffset));
    EXPECT_EQ(body->partitionAbsoluteOffset(), 1000 + builder.bodyOffset);
}

TEST(PartitionBody, KLVsAndBodyRelativePositions)
{
    FileBuilder builder;
    builder.bodyStreamOffset = 5000;  // this partition's essence starts at stream byte 5000
    Opened file(builder.build(3, 100));
    auto* body = file.reader.nextPartition(file.reader.headerPartition());
    ASSERT_TRUE(body);
    int count = 0;
    // The loop ends with the partition: the footer pack behind the last element must not be
    // returned as a body packet.
    while (auto packet = body->nextBodyKLV()) {
        EXPECT_EQ(packet->key(), kPicture);
        ++count;
    }
    EXPECT_EQ(count, 3);
    // Element 2 starts 2 x 120 bytes into the stream after BodyOffset.
    ASSERT_TRUE(body->gotoBodyRelativePosition(5000 + 240));
    auto second = body->nextBodyKLV();
    ASSERT_TRUE(second);
    // Starts at a value that no element number here has, so a read that delivers nothing is
    // noticed.
    std::uint8_t first = 0xff;
    second->value().readValue(&first, 1);
    EXPECT_EQ(first, 2);
    // One byte before this partition's share of the stream, so the position belongs elsewhere and
    // is refused.
    EXPECT_FALSE(body->gotoBodyRelativePosition(4999));
    // Going to a position moves the reading point; rewind brings it back to the partition's first
    // packet.
    body->rewind();
    EXPECT_TRUE(body->nextBodyKLV());

    auto* footer = file.reader.footerPartition();
    ASSERT_TRUE(footer);
    auto segment = footer->nextIndexTableSegmentsKLV();
    ASSERT_TRUE(segment);
    EXPECT_TRUE(KLV::isIndexTableSegment(segment->key()));
    EXPECT_FALSE(footer->nextIndexTableSegmentsKLV());
    // The index area is finished at the end of its last segment, but not yet at that segment's
    // key.
    EXPECT_TRUE(footer->indexTableAreaFinished(segment->endAbsoluteOffset()));
    EXPECT_FALSE(footer->indexTableAreaFinished(segment->keyAbsoluteOffset()));
    footer->rewind();
    EXPECT_TRUE(footer->nextIndexTableSegmentsKLV());
    // The body partition declares no index bytes, so its essence must not be searched for
    // segments.
    EXPECT_FALSE(body->nextIndexTableSegmentsKLV());
}
