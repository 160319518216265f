#include <gtest/gtest.h>

#include "EssenceFixtures.h"
#include "MXF/SDK/Exceptions/Exceptions.h"

using namespace VexiloFixtures;
using EssenceTest::OpenFixture;

namespace {

FixtureSpec ClipPicture()
{
    FixtureSpec s;
    s.pattern = Pattern::OPAtom;
    s.wrapping = Wrapping::Clip;
    s.kag = 512;
    return s;
}

FixtureSpec ClipSound(std::int32_t rate, std::uint32_t units)
{
    FixtureSpec s;
    s.pattern = Pattern::OPAtom;
    s.wrapping = Wrapping::Clip;
    s.picture = PictureKind::None;
    s.sound = {SoundTrack{2, 24}};
    s.editRateNumerator = rate;
    s.editUnits = units;
    s.index = IndexKind::CBE;
    s.cbeDurationZero = true;
    return s;
}

}  // namespace

// Edit unit k's packet runs from k's first byte to the end of the clip, so unit 0 is
// the whole clip and any unit can be entered.
TEST(ClipWrappedReader, EntersTheClipAtEachEditUnitThroughAVbeIndex)
{
    OpenFixture f(ClipPicture());
    ASSERT_TRUE(f.index);
    const WrittenElement clip = f.layout.elements.at(0);
    auto reader = f.elementReader(0);
    EXPECT_FALSE(reader->isFrameWrapped());
    MXF::SDK::MXFIO::ElementRecord record;
    for (std::uint64_t k = 0; k < 25; ++k) {
        ASSERT_TRUE(reader->nextEditUnit(0, record)) << k;
        const std::uint64_t first = clip.valueOffset + f.layout.editUnitOffsets[k];
        EXPECT_EQ(record.packet->valueAbsoluteOffset(), first);
        EXPECT_EQ(record.packet->length(), clip.valueOffset + clip.valueLength - first);
        EXPECT_EQ(record.position, k);
        EXPECT_EQ(f.source->absoluteOffset(), clip.valueOffset + clip.valueLength);
    }
    EXPECT_FALSE(reader->nextEditUnit(0, record));
    ASSERT_TRUE(reader->seek(9));
    ASSERT_TRUE(reader->nextEditUnit(0, record));
    EXPECT_EQ(record.packet->valueAbsoluteOffset(), clip.valueOffset + f.layout.editUnitOffsets[9]);
    // The value reads the essence bytes themselves.
    std::uint8_t start[4];
    record.packet->value().readValue(start, 4);
    EXPECT_EQ(start[0], 0);
    EXPECT_EQ(start[1], 0);
    EXPECT_EQ(start[2], 1);
}

TEST(ClipWrappedReader, WithoutAnIndexOnlyTheWholeClipIsKnownForPictures)
{
    FixtureSpec s = ClipPicture();
    s.index = IndexKind::None;
    OpenFixture f(s);
    auto reader = f.elementReader(0);
    MXF::SDK::MXFIO::ElementRecord record;
    ASSERT_TRUE(reader->nextEditUnit(0, record));
    EXPECT_EQ(record.packet->length(), f.layout.elements.at(0).valueLength);
    EXPECT_FALSE(reader->seek(3));
    EXPECT_FALSE(reader->nextEditUnit(0, record));
}

TEST(ClipWrappedReader, PlacesSoundEditUnitsByIndexOrBySampleLayout)
{
    struct Case {
        std::int32_t rate;
        std::uint32_t units;
        bool index;
        std::uint64_t unit;
        std::uint64_t samplesBefore;
    };
    const Case cases[] = {
        {48000, 4800, true, 1234, 1234},   // sample edit rate, CBE of one sample
        {48000, 4800, false, 4799, 4799},  // sample edit rate from the layout
        {25, 5, false, 3, 3 * 1920},       // video edit rate from the layout
        {30000, 10, false, 7, 7 * 8008 / 5},
    };
    for (const Case& c : cases) {
        FixtureSpec s = ClipSound(c.rate, c.units);
        if (c.rate == 30000)
            s.editRateDenominator = 1001;
        if (!c.index)
            s.index = IndexKind::None;
        OpenFixture f(s);
        auto reader = f.elementReader(0);
        const WrittenElement clip = f.layout.elements.at(0);
        MXF::SDK::MXFIO::ElementRecord record;
        ASSERT_TRUE(reader->seek(c.unit)) << c.rate;
        ASSERT_TRUE(reader->nextEditUnit(0, record));
        EXPECT_EQ(record.packet->valueAbsoluteOffset(), clip.valueOffset + c.samplesBefore * 6) << c.rate;
        EXPECT_FALSE(reader->seek(c.units + 1));
    }
}

TEST(ClipWrappedReader, ReadsACutClipAsFarAsItReaches)
{
    FixtureSpec s = ClipSound(25, 10);
    s.index = IndexKind::None;
    s.headerStatus = Status::OpenIncomplete;
    s.footer = false;
    s.footerPointerInHeader = false;
    s.rip = RipKind::Absent;
    const Fixture full = BuildFixture(s);
    const WrittenElement clip = full.layout.elements.at(0);
    s.cutAt = clip.valueOffset + 4 * 1920 * 6 + 100;  // four and a bit edit units
    OpenFixture f(s);
    auto reader = f.elementReader(0);
    EXPECT_EQ(reader->elementBytesPerEditUnit(), 1920u * 6u);
    MXF::SDK::MXFIO::ElementRecord record;
    ASSERT_TRUE(reader->nextEditUnit(0, record));
    EXPECT_EQ(record.packet->length(), 4u * 1920u * 6u + 100u);
    ASSERT_TRUE(reader->seek(4));
    ASSERT_TRUE(reader->nextEditUnit(0, record));
    EXPECT_EQ(record.packet->length(), 100u);
    EXPECT_FALSE(reader->seek(5));
    EXPECT_FALSE(reader->nextEditUnit(0, record));
}
