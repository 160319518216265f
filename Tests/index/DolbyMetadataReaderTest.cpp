// The Dolby metadata reader over written files whose content packages close
// with a metadata KLV: the packet of each edit unit, edit units without one,
// keys that differ in their last byte, and files without a metadata track.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "file/MediaFileDescriptor.h"
#include "file/PacketReaders.h"
#include "fixtures/FixtureLayout.h"
#include "index/DolbyElementReader.h"
#include "index/DolbyMetadataLabels.h"
#include "index/DolbyMetadataReader.h"
#include "support/Files.h"
#include "support/TestMedia.h"
#include "support/core/Dictionaries.h"

using Vexilo::MediaFileDescriptor;
using Vexilo::MediaFileDescriptorPtr;
using VexiloFixtures::FixtureSpec;

namespace {

class DolbyMetadataReaderTest : public ::testing::Test {
protected:
    void SetUp() override { VexiloTest::RegisterBuildDictionaries(); }
    void TearDown() override { VexiloTest::UnregisterDictionaries(); }

    MediaFileDescriptorPtr Open(const std::filesystem::path& path)
    {
        // Each call makes a new descriptor, so readers made in a loop share no file position.
        auto file = std::make_shared<MediaFileDescriptor>(VexiloTest::Utf16Path(path), 0);
        EXPECT_TRUE(file->OpenFile());
        return file;
    }

    VexiloTest::TempDir mDir;
};

// Metadata in every edit unit but every fourth, eight bytes that name the unit.
std::vector<std::uint8_t> Metadata(std::uint32_t unit)
{
    // In a file of 14 edit units this leaves 3, 7 and 11 without metadata.
    if (unit % 4 == 3)
        return {};
    // The unit number sits in the last two bytes, high byte first: unit 13 ends in 00 0d. A packet
    // taken from a neighbouring edit unit therefore fails the comparison.
    return {0xd0, 0x1b, 0, 0, 0, 0, static_cast<std::uint8_t>(unit >> 8), static_cast<std::uint8_t>(unit)};
}

TEST_F(DolbyMetadataReaderTest, GivesTheMetadataOfEachEditUnit)
{
    // The key of the written metadata ends in a different byte each time; the reader must accept
    // both and hand the key over unchanged.
    for (const std::uint8_t lastByte : {std::uint8_t(0x01), std::uint8_t(0x7f)}) {
        SCOPED_TRACE(int(lastByte));
        FixtureSpec spec;
        spec.editUnits = 14;
        spec.sound = {VexiloFixtures::SoundTrack()};
        // An ANC track is there as well, so the reader has to tell the metadata from another kind
        // of data.
        spec.ancTrack = true;
        spec.dolbyMetadata = Metadata;
        spec.dolbyKeyLastByte = lastByte;
        const auto path = mDir / ("dolby" + std::to_string(lastByte) + ".mxf");
        const auto layout = VexiloFixtures::WriteFixture(path, spec);
        // The test keeps no handle to the descriptor, so the reader has to hold on to whatever it
        // needs of the file.
        auto reader = Vexilo::MakeDolbyMetadataReader(Open(path));
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->ContainerIndex(), 0u);
        // Backwards, so that every read seeks.
        for (std::uint32_t u = spec.editUnits; u-- > 0;) {
            std::unique_ptr<MXF::SDK::KLV::Packet> packet;
            reader->ReadPacket(packet, u);
            const std::vector<std::uint8_t> expected = Metadata(u);
            if (expected.empty()) {
                EXPECT_FALSE(packet) << u;
                continue;
            }
            ASSERT_TRUE(packet) << u;
            EXPECT_TRUE(Vexilo::IsDolbyMetadataKey(packet->key()));
            EXPECT_EQ(packet->key()[15], lastByte);
            // Fatal, since the buffer below is sized by the expected length and the read relies on
            // the two being equal.
            ASSERT_EQ(packet->length(), expected.size());
            std::vector<std::uint8_t> value(expected.size());
            packet->value().readValue(value.data(), value.size());
            EXPECT_EQ(value, expected) << u;
        }
        std::unique_ptr<MXF::SDK::KLV::Packet> packet;
        // Edit unit 17 of 14: past the end the packet stays null.
        reader->ReadPacket(packet, spec.editUnits + 3);
        EXPECT_FALSE(packet);
    }
}

TEST_F(DolbyMetadataReaderTest, AKLVLongerThanAnyMetadataIsNotTaken)
{
    FixtureSpec spec;
    spec.editUnits = 4;
    spec.dolbyMetadata = [](std::uint32_t u) {
        // Edit unit 2 gets one byte more than the limit, the others 16 bytes. The parentheses
        // matter: they make a count and a fill value, where braces would make a list of two bytes.
        return std::vector<std::uint8_t>(u == 2 ? Vexilo::kDolbyMetadataLimit + 1 : 16, 0x5a);
    };
    const auto path = mDir / "long.mxf";
    VexiloFixtures::WriteFixture(path, spec);
    auto reader = Vexilo::MakeDolbyMetadataReader(Open(path));
    ASSERT_TRUE(reader);
    for (std::uint32_t u = 0; u < spec.editUnits; ++u) {
        std::unique_ptr<MXF::SDK::KLV::Packet> packet;
        reader->ReadPacket(packet, u);
        // Edit unit 3 must be found again, so the long KLV is passed over and does not end the
        // track.
        EXPECT_EQ(packet != nullptr, u != 2) << u;
    }
}

TEST_F(DolbyMetadataReaderTest, NoReaderForAFileWithoutAMetadataTrack)
{
    FixtureSpec spec;
    spec.editUnits = 5;
    // The file does have a data track, the ANC one, which must not be taken for metadata.
    spec.ancTrack = true;
    const auto path = mDir / "plain.mxf";
    VexiloFixtures::WriteFixture(path, spec);
    EXPECT_FALSE(Vexilo::MakeDolbyMetadataReader(Open(path)));
    EXPECT_FALSE(Vexilo::MakeDolbyMetadataReader(nullptr));
}

TEST(DolbyMetadataLabels, OnlyTheFirstFifteenBytesOfAKeyCount)
{
    MXF::SDK::Types::UniversalLabel key = Vexilo::DolbyDataDefinition();
    // Index 15 is the sixteenth and last byte, which is ignored; index 14, changed below, is the
    // last one that counts.
    key[15] = 0xee;
    EXPECT_TRUE(Vexilo::IsDolbyMetadataKey(key));
    key[14] = 0x02;
    EXPECT_FALSE(Vexilo::IsDolbyMetadataKey(key));
}

}  // namespace
