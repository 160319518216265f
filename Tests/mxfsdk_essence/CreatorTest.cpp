/*
 * Checks the writing side by producing bytes in memory and examining the result. The Creator test
 * lays down header, body and footer partitions, then reads their packs back through PackAt to see
 * which fields are filled in at once and which only by a later update. The other tests check the
 * metadata that the operational pattern builders start with, and the bytes of a content package
 * that the multiplexer opens with a system item.
 */
#include <gtest/gtest.h>

#include "MXF/SDK/DataIO/MemoryDataSink.h"
#include "MXF/SDK/DataIO/MemoryDataSource.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/KLV/Reader.h"
#include "MXF/SDK/Metadata/Structural/Preface.h"
#include "MXF/SDK/Writer/Creator.h"
#include "MXF/SDK/Writer/Multiplexer.h"
#include "MXF/SDK/Writer/OPBuilders.h"

using namespace MXF::SDK;

namespace {

// Parses the pack from the sink's bytes, not from the Creator's own copy, so a test sees only what
// has really been written. The source is made anew for each call because the sink's data and size
// change as writing goes on.
Packs::PartitionPack PackAt(const DataIO::Memory::MemoryDataSink& sink, std::uint64_t offset)
{
    DataIO::Memory::MemoryDataSource source(sink.data(), sink.size());
    KLV::Reader reader(source);
    auto packet = reader.readKLVAt(offset);
    return Packs::PartitionPack(*packet);
}

}  // namespace

TEST(Creator, RecordsPacksAndWritesLaterFieldsBack)
{
    DataIO::Memory::MemoryDataSink sink;
    MXFIO::Creator creator(sink, 512);
    Packs::PartitionPack header;
    header.setKind(Packs::kHeaderPartition);
    header.setStatus(Packs::kOpenIncomplete);
    // beginPartition returns the offset at which the pack was written. That offset later serves as
    // the partition's handle in partitionAt, updatePartition and finish.
    const std::uint64_t h = creator.beginPartition(header);
    const std::vector<std::uint8_t> metadata(1000, 0x11);
    creator.writeHeaderMetadata(metadata.data(), metadata.size());
    Packs::PartitionPack body;
    body.setKind(Packs::kBodyPartition);
    body.bodySID = 1;
    const std::uint64_t b = creator.beginPartition(body);
    EXPECT_EQ(b % 512, 0u);
    const std::vector<std::uint8_t> essence(777, 0x22);
    creator.writeEssence(essence.data(), essence.size());
    Packs::PartitionPack footer;
    footer.setKind(Packs::kFooterPartition);
    const std::uint64_t f = creator.beginPartition(footer);

    // Closing the header later: status and footer offset go back into the file.
    creator.partitionAt(h)->setStatus(Packs::kClosedComplete);
    // The footer's offset is known only once the footer has begun, so this update has to come
    // after it. A partition is found by its exact start, which is why h + 1 is refused.
    ASSERT_TRUE(creator.updatePartition(h, true));
    EXPECT_FALSE(creator.updatePartition(h + 1, true));
    const Packs::PartitionPack again = PackAt(sink, h);
    EXPECT_EQ(again.status(), Packs::kClosedComplete);
    EXPECT_EQ(again.footerPartition, f);
    // 1000 bytes of metadata rounded up to the 512-byte grid give 2 x 512 = 1024.
    EXPECT_EQ(again.headerByteCount, 1024u);  // metadata and its fill
    // The link to the previous partition is right without an update, because that offset is
    // already known when the body begins.
    EXPECT_EQ(PackAt(sink, b).previousPartition, h);
    EXPECT_EQ(PackAt(sink, b).footerPartition, 0u);  // not updated yet
    // finish writes the footer offset into the body pack, which had not been updated by hand.
    creator.finish(f);
    EXPECT_EQ(PackAt(sink, b).footerPartition, f);
    EXPECT_EQ(PackAt(sink, f).previousPartition, b);
}


TEST(OPBuilders, StartTheHeaderMetadataOfTheirPattern)
{
    const Types::UniversalLabel mpeg{0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x02,
                                     0x0d, 0x01, 0x03, 0x01, 0x02, 0x04, 0x60, 0x01};
    const Types::UniversalLabel bwf{0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01,
                                    0x0d, 0x01, 0x03, 0x01, 0x02, 0x06, 0x01, 0x00};
    OPBuilders::OPAtomBuilder atom({}, u"Vexilo", u"Importer", u"1.2.3", Types::UUID(), {1, 2, 3, 0, 1}, {}, mpeg);
    Metadata::Structural::Preface* preface = Metadata::Structural::findPreface(atom.metadata());
    ASSERT_TRUE(preface);
    EXPECT_EQ(preface->operationalPattern()->toString(), "06.0e.2b.34.04.01.01.02.0d.01.02.01.10.00.00.00");
    ASSERT_EQ(preface->identificationCount(), 1u);
    EXPECT_EQ(preface->identification(0)->companyName()->text(), u"Vexilo");
    EXPECT_EQ(preface->identification(0)->versionString()->text(), u"1.2.3");
    ASSERT_TRUE(preface->contentStorage());

    OPBuilders::GenericOPBuilder op1a({}, u"Vexilo", u"Importer", u"1", Types::UUID(), {}, {}, mpeg);
    op1a.addEssenceContainer(bwf);
    // Two container labels were given, mpeg and bwf. The third entry is the label for multiple
    // wrappings, and suppressing it brings the count back to 2.
    EXPECT_EQ(Metadata::Structural::findPreface(op1a.metadata())->essenceContainerCount(), 3u);
    op1a.suppressMultipleWrappingsUL(true);
    EXPECT_EQ(Metadata::Structural::findPreface(op1a.metadata())->essenceContainerCount(), 2u);
    DataIO::Memory::MemoryDataSink sink;
    EXPECT_EQ(op1a.serialize(sink, 4096), 4096u);
}

TEST(Multiplexer, OpensEachContentPackageWithItsSystemItem)
{
    using namespace GenericContainer::Multiplexer;
    // The lowest bit marks a 1001 denominator: it is set in 0x07 and 0x0d and clear in 0x04. A
    // rate without a code, such as 13/1, gives 0x00.
    EXPECT_EQ(SystemItemGenerator::contentPackageRate({25, 1}), 0x04);
    EXPECT_EQ(SystemItemGenerator::contentPackageRate({30000, 1001}), 0x07);
    EXPECT_EQ(SystemItemGenerator::contentPackageRate({60000, 1001}), 0x0d);
    EXPECT_EQ(SystemItemGenerator::contentPackageRate({13, 1}), 0x00);
    // The start is a frame count: 10 x 3600 x 25 + 24 = 900024 frames, which is 10:00:00:24.
    auto generator = std::make_shared<SystemItemGenerator>(Types::Rational(25, 1),
                                                           Utils::TimeCode(25, 10 * 3600 * 25 + 24, false), KLV::Keys::kFill);
    Mux mux;
    mux.addAnalyzer(generator, true, 0);
    const Types::UniversalLabel picture{0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x01,
                                        0x0d, 0x01, 0x03, 0x01, 0x15, 0x01, 0x05, 0x00};
    const std::vector<std::uint8_t> cp = mux.contentPackage(1, {{picture, {1, 2, 3}}});
    // Each KLV has a 16-byte key and a 4-byte length, hence 20 twice. The system item's value
    // takes 57 bytes and the picture's 3, so the package has 100 bytes.
    ASSERT_EQ(cp.size(), 20u + 57u + 20u + 3u);
    EXPECT_TRUE(std::equal(cp.begin(), cp.begin() + 16, SystemItemGenerator::systemMetadataPackKey().data()));
    // Edit unit 1 of a code starting at 10:00:00:24 is 10:00:01:00.
    const std::size_t tc = 20 + 1 + 1 + 1 + 2 + 2 + 16 + 17 + 1;
    // tc adds up to 61. The time code is binary-coded decimal with frames first, then seconds,
    // minutes and hours, so hour 10 reads 0x10, not 0x0a.
    EXPECT_EQ(cp[tc], 0x00);
    EXPECT_EQ(cp[tc + 1], 0x01);
    EXPECT_EQ(cp[tc + 3], 0x10);
    // The picture key starts right after the system item, at 20 + 57 = 77, and ends before 93.
    EXPECT_TRUE(std::equal(cp.begin() + 77, cp.begin() + 93, picture.data()));
}
