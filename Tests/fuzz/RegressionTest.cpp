// Replays every input the fuzzers once found a fault with, and a few inputs made by
// damaging a real file or a captioned fixture, through the same code the fuzzers
// run: the MXF library's walk, the plug-in's open, file information and caption
// scan, the H.264 parameter-set parser and the 436M element parser.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "ANCFuzzBody.h"
#include "FuzzBody.h"
#include "H264FuzzBody.h"
#include "ImporterFuzzBody.h"
#include "fixtures/CaptionFixtures.h"
#include "fixtures/FixtureLayout.h"
#include "hostsdk/ResultCodes.h"
#include "support/Files.h"
#include "support/TestMedia.h"

namespace {

// Both targets over one input.
std::int32_t ReadThroughBoth(const std::vector<std::uint8_t>& bytes, std::size_t size)
{
    static VexiloTest::TempDir sFolder;
    VexiloFuzz::StartImporter(sFolder.path());
    MxfFuzz::ReadOneInput(bytes.data(), size);
    AncFuzz::ParseOneElement(bytes.data(), size);
    return VexiloFuzz::OpenAndDescribe(bytes.data(), size);
}

}  // namespace

TEST(FuzzRegressions, EverySavedInputReadsCleanly)
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_REGRESSION_DIR)) {
        if (!entry.is_regular_file() || entry.path().filename() == "README")
            continue;
        const auto bytes = VexiloTest::ReadFileBytes(entry.path());
        SCOPED_TRACE(entry.path().filename().string());
        ReadThroughBoth(bytes, bytes.size());
        ++count;
    }
    EXPECT_GT(count, 0u);
}

TEST(FuzzRegressions, DamagedRealFileReadsCleanly)
{
    VEXILO_NEEDS_MEDIA();
    const auto original = VexiloTest::ReadFileBytes(VexiloTest::MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf"));
    ASSERT_FALSE(original.empty());
    // The intact file is described, so the damaged ones reach the same path.
    EXPECT_EQ(ReadThroughBoth(original, original.size()), hostsdk::kResultSuccess);
    // Cut at many places, and with bytes flipped in the partition packs, the primer,
    // the sets and the RIP.
    for (std::size_t cut = 0; cut < original.size(); cut += 997)
        ReadThroughBoth(original, cut);
    for (std::size_t at : {20u, 30u, 60u, 100u, 530u, 540u, 600u, 700u, 900u, 1500u, 3000u, 6170u})
        for (std::uint8_t flip : {0x01, 0x80, 0xff}) {
            auto bytes = original;
            bytes[at] ^= flip;
            bytes[bytes.size() - 1 - at % 57] ^= flip;
            ReadThroughBoth(bytes, bytes.size());
        }
}

// The H.264 target's seeds, whole, cut at every length and with each byte
// flipped in turn, through the parser and the classification.
TEST(FuzzRegressions, H264SeedsReadCleanly)
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_H264_SEED_DIR)) {
        if (!entry.is_regular_file() || entry.path().filename() == "README")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        const auto bytes = VexiloTest::ReadFileBytes(entry.path());
        for (std::size_t cut = 0; cut <= bytes.size(); ++cut)
            H264Fuzz::ReadOneInput(bytes.data(), cut);
        for (std::size_t at = 0; at < std::min<std::size_t>(bytes.size(), 128); ++at) {
            for (std::uint8_t flip : {0x01, 0x10, 0xff}) {
                std::vector<std::uint8_t> damaged = bytes;
                damaged[at] ^= flip;
                H264Fuzz::ReadOneInput(damaged.data(), damaged.size());
            }
        }
        ++count;
    }
    EXPECT_GE(count, 5u);
}

TEST(FuzzRegressions, DamagedCaptionedFileReadsCleanly)
{
    VexiloFixtures::FixtureSpec spec;
    spec.editUnits = 12;
    spec.ancTrack = true;
    spec.ancPackets = [](std::uint32_t u) {
        return std::vector<VexiloFixtures::AncPacket>{VexiloFixtures::CaptionPacket(VexiloFixtures::CaptionDataPacket(
            static_cast<std::uint16_t>(u), {VexiloFixtures::Cea608('H', 'I')}, VexiloFixtures::DtvccPacket(0, 1, {0x41})))};
    };
    const VexiloFixtures::Fixture fixture = VexiloFixtures::BuildFixture(spec);
    EXPECT_EQ(ReadThroughBoth(fixture.bytes, fixture.bytes.size()), hostsdk::kResultSuccess);
    // Every byte of the first and the last ANC element flipped in turn, the
    // elements themselves through the parser, and the file cut inside them.
    std::vector<const VexiloFixtures::WrittenElement*> anc;
    for (const auto& element : fixture.layout.elements)
        if (element.key[12] == 0x17)
            anc.push_back(&element);
    ASSERT_EQ(anc.size(), spec.editUnits);
    for (const VexiloFixtures::WrittenElement* element : {anc.front(), anc.back()}) {
        const std::size_t first = static_cast<std::size_t>(element->keyOffset);
        const std::size_t end = static_cast<std::size_t>(element->valueOffset + element->valueLength);
        for (std::size_t at = first; at < end; ++at) {
            auto bytes = fixture.bytes;
            bytes[at] ^= at % 2 ? 0xff : 0x80;
            const std::size_t value = static_cast<std::size_t>(element->valueOffset);
            AncFuzz::ParseOneElement(bytes.data() + value, end - value);
            if (at % 3 == 0)
                ReadThroughBoth(bytes, bytes.size());
        }
        for (std::size_t cut = first; cut < end; cut += 5)
            ReadThroughBoth(fixture.bytes, cut);
    }
}
