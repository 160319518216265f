#include <gtest/gtest.h>

#include "MXF/SDK/DataIO/MemoryDataSource.h"
#include "MXF/SDK/DataIO/MemoryDataSink.h"
#include "MXF/SDK/KLV/Writing.h"
#include "MXF/SDK/MXFIO/Reader.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "MXF/SDK/Packs/PrimerPack.h"
#include "MetadataBuilder.h"
#include "file/mxf/MXFHelpers.h"
#include "support/TestMedia.h"

namespace {

using namespace HelpersTest;
using MXF::SDK::Types::UniversalLabel;
namespace Structural = MXF::SDK::Metadata::Structural;
namespace Keys = Structural::StructuralMetadataKeys;
namespace DD = Structural::DataDefinitionULs;

std::vector<std::uint8_t> Klv(const UniversalLabel& key, const std::vector<std::uint8_t>& value)
{
    MXF::SDK::DataIO::Memory::MemoryDataSink sink;
    MXF::SDK::KLV::writePacket(sink, key, value, 4);
    return std::vector<std::uint8_t>(sink.data(), sink.data() + sink.size());
}

void Append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

class ReadPartitionMetadataTest : public ::testing::Test {
protected:
    // Reads the header metadata of a file made of a header partition pack and
    // METADATA; HEADER_BYTE_COUNT defaults to the metadata's length.
    Vexilo::PartitionMetadataPtr Read(const std::vector<std::uint8_t>& metadata, std::int64_t headerByteCount = -1,
                                      std::size_t cutTo = 0)
    {
        std::vector<std::uint8_t> file = MetadataBuilder::HeaderPartition(
            metadata, headerByteCount < 0 ? metadata.size() : static_cast<std::uint64_t>(headerByteCount));
        if (cutTo)
            file.resize(cutTo);
        mSource = std::make_unique<MXF::SDK::DataIO::Memory::MemoryDataSource>(std::move(file));
        mReader = std::make_unique<MXF::SDK::MXFIO::Reader2>(*mSource, MXF::SDK::Templates::SharedPtr<MXF::SDK::MetaMetadata::Dictionary>());
        const MXF::SDK::MXFIO::Partition* header = mReader->headerPartition();
        EXPECT_TRUE(header);
        return Vexilo::ReadPartitionMetadata(header, *mReader);
    }

    // Preface, content storage and a picture-only source package.
    static void AddStructure(MetadataBuilder& builder)
    {
        const Umid umid = MetadataBuilder::MakeUmid(3);
        const Uid clip = builder.SourceClip(DD::picture, 0, Umid{});
        const Uid sequence = builder.Sequence(DD::picture, {clip});
        const Uid track = builder.Track(1, 25, 1, sequence);
        const Uid package = builder.Package(false, umid, {track});
        const Uid container = builder.ContainerData(umid, 1);
        builder.Preface(builder.ContentStorage({package}, {container}));
    }

    std::unique_ptr<MXF::SDK::DataIO::Memory::MemoryDataSource> mSource;
    std::unique_ptr<MXF::SDK::MXFIO::Reader2> mReader;
};

TEST_F(ReadPartitionMetadataTest, KeepsStructuralSetsAndReadsPastOthers)
{
    MetadataBuilder builder;
    AddStructure(builder);
    // A descriptive framework and the DM segment that points at it; a dark set;
    // the cameras' private set.
    const Uid framework = builder.Add(UniversalLabel(std::string("06.0e.2b.34.02.53.01.01.0d.01.04.01.01.01.01.00")),
                                      [](auto&) {});
    builder.Add(Keys::dmSegment, [&](MXF::SDK::Writer::LocalSetWriter& items) {
        items.label(0x0201, DD::descriptiveMetadata);
        items.identifier(0x6101, framework.data(), framework.size());
    });
    builder.Add(UniversalLabel(std::string("06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.7e.00")), [](auto&) {});
    builder.Add(Keys::privateCameraSet, [](MXF::SDK::Writer::LocalSetWriter& items) { items.u32(0xff01, 7); });
    builder.Add(Keys::filler, [](MXF::SDK::Writer::LocalSetWriter& items) { items.i64(0x0202, 3); });

    const auto metadata = Read(builder.MetadataBytes());
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->size(), 9u);  // 7 structural sets, the DM segment and the private set
    EXPECT_TRUE(Structural::findPreface(metadata.get()));
    ASSERT_EQ(metadata->find(Keys::dmSegment).size(), 1u);
    EXPECT_EQ(metadata->find(Keys::dmSegment)[0]->as<Structural::DMSegment>()->dmFramework(), nullptr);
    EXPECT_EQ(metadata->find(Keys::privateCameraSet).size(), 1u);
    EXPECT_TRUE(metadata->find(Keys::filler).empty());
}

TEST_F(ReadPartitionMetadataTest, ASecondPrimerPackStartsAfresh)
{
    MetadataBuilder first;
    AddStructure(first);
    MetadataBuilder second;
    second.Add(Keys::identification, [](MXF::SDK::Writer::LocalSetWriter& items) { items.utf16(0x3c01, u"B"); });
    std::vector<std::uint8_t> bytes = first.MetadataBytes();
    Append(bytes, second.MetadataBytes());
    const auto metadata = Read(bytes);
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->size(), 1u);
    EXPECT_EQ(metadata->find(Keys::identification).size(), 1u);
}

TEST_F(ReadPartitionMetadataTest, SetsBeforeAnyPrimerAndPartitionsWithoutOne)
{
    MetadataBuilder builder;
    AddStructure(builder);
    std::vector<std::uint8_t> bytes = builder.MetadataBytes();
    // Without the primer pack in front, nothing can be loaded.
    MXF::SDK::DataIO::Memory::MemoryDataSink primer;
    MXF::SDK::Packs::PrimerPack().serialize(primer);
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(primer.size()));
    EXPECT_FALSE(Read(bytes));
    EXPECT_FALSE(Vexilo::ReadPartitionMetadata(nullptr, *mReader));
}

TEST_F(ReadPartitionMetadataTest, StopsAtTheEndOfTheHeaderMetadataOrOfTheData)
{
    MetadataBuilder builder;
    AddStructure(builder);
    const std::vector<std::uint8_t> bytes = builder.MetadataBytes();
    const std::size_t packBytes = MetadataBuilder::HeaderPartition({}, 0).size();

    // The header byte count ends after the primer and four sets: the rest is
    // essence as far as this partition is concerned.
    std::size_t fourSets = 0;
    {
        MXF::SDK::DataIO::Memory::MemoryDataSink primer;
        MXF::SDK::Packs::PrimerPack().serialize(primer);
        fourSets = primer.size();
        MXF::SDK::DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
        MXF::SDK::KLV::Reader reader(source);
        source.seek(fourSets);
        for (int i = 0; i < 4; ++i) {
            auto packet = reader.nextKLV();
            fourSets += packet->klvLength();
            packet->value().skipRemaining();
        }
    }
    auto metadata = Read(bytes, static_cast<std::int64_t>(fourSets));
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->size(), 4u);

    // The data ends inside the last set: what came before it is kept.
    metadata = Read(bytes, -1, packBytes + bytes.size() - 3);
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->size(), 6u);
    // The data ends inside a key.
    metadata = Read(bytes, -1, packBytes + fourSets + 7);
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->size(), 4u);
}

// A set larger than any header-metadata set may be is read past, not loaded
// into memory: its declared length is the file's to choose. The cameras'
// private set may be larger than the others; it is kept whole up to 1 MiB.
TEST_F(ReadPartitionMetadataTest, OversizedSetsAreReadPast)
{
    // A private set of about SIZE bytes: local items of 60000 bytes each.
    const auto privateSet = [](std::size_t size) {
        std::vector<std::uint8_t> value;
        for (std::uint16_t tag = 0xff01; value.size() + 60004 <= size; ++tag) {
            const std::uint8_t item[4] = {std::uint8_t(tag >> 8), std::uint8_t(tag), 0xea, 0x60};
            value.insert(value.end(), item, item + 4);
            value.resize(value.size() + 60000, std::uint8_t(tag));
        }
        return value;
    };
    for (const auto& [size, kept] : {std::pair<std::size_t, bool>{Vexilo::kMetadataSetMemoryLimit * 2, true},
                                     {Vexilo::kPrivateCameraSetMemoryLimit, true},
                                     {Vexilo::kPrivateCameraSetMemoryLimit + 60004 * 2, false}}) {
        SCOPED_TRACE(size);
        MetadataBuilder builder;
        AddStructure(builder);
        std::vector<std::uint8_t> bytes = builder.MetadataBytes();
        Append(bytes, Klv(Keys::privateCameraSet, privateSet(size)));
        Append(bytes, Klv(Keys::identification, {0x3c, 0x01, 0x00, 0x02, 0x00, 0x41}));
        const auto metadata = Read(bytes);
        ASSERT_TRUE(metadata);
        EXPECT_EQ(metadata->find(Keys::privateCameraSet).size(), kept ? 1u : 0u);
        EXPECT_EQ(metadata->find(Keys::identification).size(), 1u);
    }
    // Any other set is held to the structural sets' limit.
    MetadataBuilder builder;
    AddStructure(builder);
    std::vector<std::uint8_t> bytes = builder.MetadataBytes();
    std::vector<std::uint8_t> big(Vexilo::kMetadataSetMemoryLimit + 16, 0);
    Append(bytes, Klv(Keys::sourcePackage, big));
    Append(bytes, Klv(Keys::identification, {0x3c, 0x01, 0x00, 0x02, 0x00, 0x41}));
    const auto metadata = Read(bytes);
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->find(Keys::sourcePackage).size(), 1u);  // the structure's own
    EXPECT_EQ(metadata->find(Keys::identification).size(), 1u);
}

TEST(KeptSetsTest, ThirtyOneStructuralKindsWithoutTheRegistryVersion)
{
    EXPECT_EQ(Vexilo::KeptStructuralSetKeys().size(), 31u);
    UniversalLabel preface = Keys::preface;
    preface[7] = 0x02;
    EXPECT_TRUE(Vexilo::IsKeptStructuralSet(preface));
    EXPECT_FALSE(Vexilo::IsKeptStructuralSet(Keys::filler));
    EXPECT_FALSE(Vexilo::IsKeptStructuralSet(Keys::avcSubDescriptor));
}

}  // namespace
