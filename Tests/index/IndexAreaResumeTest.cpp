#include <gtest/gtest.h>

#include <algorithm>

#include "IndexTestFiles.h"
#include "support/Files.h"
#include "fixtures/FixtureLayout.h"
#include "support/OpenFiles.h"
#include "support/TestMedia.h"

using namespace IndexTest;
using VexiloFixtures::FixtureSpec;
using VexiloFixtures::IndexPlace;

namespace {

void PutBE64(std::vector<std::uint8_t>& bytes, std::uint64_t at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * (7 - i)));
}

std::uint64_t ValueOffsetOfPack(const std::vector<std::uint8_t>& bytes, std::uint64_t packOffset)
{
    const std::uint8_t ber = bytes[packOffset + 16];
    return packOffset + 16 + (ber & 0x80 ? 1 + (ber & 0x7f) : 1);
}

}  // namespace

// The library hands out the footer's first segment and then refuses the area,
// because the second segment crosses the end the footer pack declares. Reading
// on KLV by KLV must go on after the segment already taken, not meet it again.
TEST(IndexAreaResume, AreaRefusedAfterItsFirstSegmentStillGivesEverySegment)
{
    FixtureSpec spec;
    spec.editUnits = 26;
    spec.sound.assign(1, VexiloFixtures::SoundTrack());
    spec.indexPlace = IndexPlace::Footer;
    spec.editUnitsPerSegment = 13;
    auto fixture = VexiloFixtures::BuildFixture(spec);
    const auto footer = std::find_if(fixture.layout.partitions.begin(), fixture.layout.partitions.end(),
                                     [](const auto& p) { return p.kind == 4; });
    ASSERT_NE(footer, fixture.layout.partitions.end());
    std::vector<VexiloFixtures::SegmentRecord> inFooter;
    for (const auto& s : fixture.layout.segments)
        if (s.partitionOffset == footer->offset)
            inFooter.push_back(s);
    ASSERT_EQ(inFooter.size(), 2u);
    // The declared area ends 60 bytes into the second segment.
    const std::uint64_t areaStart = inFooter[0].keyOffset;
    PutBE64(fixture.bytes, ValueOffsetOfPack(fixture.bytes, footer->offset) + 40,
            inFooter[1].keyOffset + 60 - areaStart);
    VexiloTest::TempDir dir;
    const auto path = dir / "second_segment_crosses_area_end.mxf";
    VexiloTest::WriteFileBytes(path, fixture.bytes);

    auto table = OpenTable(path);
    EXPECT_FALSE(table->IsScanStopped());
    EXPECT_TRUE(table->HasIndexThatSDKCannotRead());
    EXPECT_EQ(table->GetSegmentCount(), 2u);
    EXPECT_EQ(table->GetTotalEntryCount(), 26);
    for (std::int64_t p : {0, 12, 13, 25})
        EXPECT_TRUE(table->FindSegment(p)) << p;
}
