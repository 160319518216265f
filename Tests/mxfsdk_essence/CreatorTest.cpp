#include <gtest/gtest.h>

#include "MXF/SDK/DataIO/MemoryDataSink.h"
#include "MXF/SDK/DataIO/MemoryDataSource.h"
#include "MXF/SDK/KLV/Reader.h"
#include "MXF/SDK/Writer/Creator.h"

using namespace MXF::SDK;

namespace {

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
    ASSERT_TRUE(creator.updatePartition(h, true));
    EXPECT_FALSE(creator.updatePartition(h + 1, true));
    const Packs::PartitionPack again = PackAt(sink, h);
    EXPECT_EQ(again.status(), Packs::kClosedComplete);
    EXPECT_EQ(again.footerPartition, f);
    EXPECT_EQ(again.headerByteCount, 1024u);  // metadata and its fill
    EXPECT_EQ(PackAt(sink, b).previousPartition, h);
    EXPECT_EQ(PackAt(sink, b).footerPartition, 0u);  // not updated yet
    creator.finish(f);
    EXPECT_EQ(PackAt(sink, b).footerPartition, f);
    EXPECT_EQ(PackAt(sink, f).previousPartition, b);
}
