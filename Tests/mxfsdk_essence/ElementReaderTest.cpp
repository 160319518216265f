/*
 * Checks the frame-wrapped element reader against the offsets recorded when each fixture was
 * written. The parameterised tests run over varied layouts, reading each track both with the index
 * and by walking the KLVs, then compare the index fields delivered with each record. The remaining
 * tests cover a file cut inside an element, edit units that lack their element, and track numbers
 * that disagree with the file. Throughout, a false return means the end of what can be read, while
 * a missing element is an exception.
 */
#include <gtest/gtest.h>

#include "EssenceFixtures.h"
#include "fixtures/FixturePresets.h"
#include "MXF/SDK/Exceptions/Exceptions.h"

using namespace VexiloFixtures;
using EssenceTest::OpenFixture;
using MXF::SDK::MXFIO::ElementRecord;

namespace {

struct FrameCase {
    const char* name;
    FixtureSpec spec;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

std::vector<FrameCase> FrameCases()
{
    std::vector<FrameCase> cases;
    // The cases start from a copy of this: the default picture with two mono sounds of 16 and 24
    // bits, whose elements differ in size.
    FixtureSpec base;
    base.sound = {SoundTrack{1, 16}, SoundTrack{2, 24}};
    cases.push_back({"vbe_footer", base});
    {
        FixtureSpec s = base;
        s.editUnits = 40;
        // 40 edit units at 12 to a partition leave a short last partition: 12, 12, 12 and 4.
        s.editUnitsPerBodyPartition = 12;
        s.indexPlace = IndexPlace::BodyAndFooter;
        s.kag = 512;
        s.firstSoundElementNumber = 1;
        cases.push_back({"partitioned_kag512_sound_from_1", s});
    }
    {
        FixtureSpec s = base;
        s.editUnits = 30;
        s.editUnitsPerBodyPartition = 7;
        s.indexPlace = IndexPlace::WithEssence;
        // A partition of 7 edit units does not fit in one index segment of 4, so lookups must work
        // across segments as well as across partitions.
        s.editUnitsPerSegment = 4;
        cases.push_back({"index_with_essence_short_segments", s});
    }
    {
        FixtureSpec s = base;
        s.systemItems = true;
        s.editUnits = 20;
        s.editUnitsPerBodyPartition = 6;
        cases.push_back({"system_items", s});
    }
    {
        FixtureSpec s = base;
        s.picture = PictureKind::Mpeg2Intra;
        s.systemItems = true;
        // A CBE index gives one size for all edit units instead of an entry for each, so it
        // carries no flags or offsets of single edit units.
        s.index = IndexKind::CBE;
        s.indexPlace = IndexPlace::Header;
        s.cbeDurationZero = true;
        cases.push_back({"cbe_header_duration_zero", s});
    }
    {
        FixtureSpec s = base;
        s.essenceInHeader = true;
        s.ancTrack = true;
        cases.push_back({"essence_in_header_with_anc", s});
    }
    {
        FixtureSpec s = base;
        s.editRateNumerator = 30000;
        s.editRateDenominator = 1001;
        s.editUnits = 30;
        // Without an index both passes of the reading test have to walk, and without a random
        // index pack the partitions must be found by other means.
        s.index = IndexKind::None;
        s.rip = RipKind::Absent;
        cases.push_back({"ntsc_no_index_no_rip", s});
    }
    return cases;
}

class FrameWrapped : public ::testing::TestWithParam<FrameCase> {};

// Every element of every track comes at the place the writer put it, with and without
// the index, and the file's KLV reader stands right after it.
TEST_P(FrameWrapped, ReadsEveryElementWhereItWasWritten)
{
    OpenFixture f(GetParam().spec);
    const bool hasIndex = GetParam().spec.index != IndexKind::None;
    // Makes sure that the fixture has an index exactly when its case asks for one; otherwise the
    // "with index" pass could walk unnoticed.
    ASSERT_EQ(f.index != nullptr, hasIndex);
    for (bool useIndex : {true, false}) {
        for (std::size_t t = 0; t < f.layout.tracks.size(); ++t) {
            SCOPED_TRACE("track " + std::to_string(t) + (useIndex ? " with index" : " by walking"));
            auto reader = f.elementReader(t, useIndex);
            const auto expected = f.elementsOf(t);
            ElementRecord record;
            for (const auto& e : expected) {
                ASSERT_TRUE(reader->nextEditUnit(0, record)) << "edit unit " << e.editUnit;
                ASSERT_TRUE(record.packet);
                EXPECT_EQ(record.position, std::uint64_t(e.editUnit));
                EXPECT_EQ(record.packet->keyAbsoluteOffset(), e.keyOffset);
                EXPECT_EQ(record.packet->valueAbsoluteOffset(), e.valueOffset);
                EXPECT_EQ(record.packet->length(), e.valueLength);
                // The reader works on the file's shared source, so its position after a read
                // matters to whoever reads next: directly behind the value just delivered.
                EXPECT_EQ(f.source->absoluteOffset(), e.valueOffset + e.valueLength);
            }
            // A failed read must also empty the record, so a caller cannot mistake the previous
            // packet for a new one.
            EXPECT_FALSE(reader->nextEditUnit(0, record));
            EXPECT_FALSE(record.packet);
            EXPECT_TRUE(reader->atEnd());

            // Seeking lands on the edit unit asked for.
            const auto& middle = expected[expected.size() / 2];
            // The reader is at its end here, so this also shows that a seek brings it back into
            // use. With 40 edit units the middle one is number 20.
            ASSERT_TRUE(reader->seek(middle.editUnit));
            ASSERT_TRUE(reader->nextEditUnit(0, record));
            EXPECT_EQ(record.packet->keyAbsoluteOffset(), middle.keyOffset);
            EXPECT_FALSE(reader->seek(GetParam().spec.editUnits + 5));
        }
    }
}

TEST_P(FrameWrapped, CarriesTheIndexFieldsOfEachEditUnit)
{
    OpenFixture f(GetParam().spec);
    auto reader = f.elementReader(0);
    ElementRecord record;
    // u counts along with the reader from edit unit 0, so the index is asked about the same edit
    // unit that the record describes.
    for (std::uint64_t u = 0; reader->nextEditUnit(0, record); ++u) {
        MXF::SDK::IndexTables::EditUnitLocation where;  // a random-access unit when unindexed or CBE
        if (f.index) {
            ASSERT_TRUE(f.index->locate(static_cast<std::int64_t>(u), where));
        }
        EXPECT_EQ(record.flags, where.flags);
        EXPECT_EQ(record.temporalOffset, where.temporalOffset);
        EXPECT_EQ(record.keyFrameOffset, where.keyFrameOffset);
        EXPECT_TRUE(record.closedGOP);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FrameWrapped, ::testing::ValuesIn(FrameCases()),
                         [](const ::testing::TestParamInfo<FrameCase>& i) { return std::string(i.param.name); });

TEST(FrameWrappedReader, StopsCleanlyInAFileCutMidElement)
{
    FixtureSpec s;
    s.sound = {SoundTrack{}};
    s.index = IndexKind::None;
    s = Growing(s);
    // The file is built twice: once whole, to learn where its elements lie, and once with cutAt
    // set. The offset is valid only because both builds use the same spec and so the same layout.
    const Fixture full = BuildFixture(s);
    // Cut inside the picture element of edit unit 15.
    std::uint64_t cut = 0;
    // The top byte of a track number gives the kind of element, and 0x15 selects the picture.
    // Cutting at half of the value leaves key and length readable but the value incomplete.
    for (const auto& e : full.layout.elements)
        if (e.editUnit == 15 && e.trackNumber >> 24 == 0x15)
            cut = e.valueOffset + e.valueLength / 2;
    s.cutAt = cut;
    OpenFixture f(s);
    for (std::size_t t = 0; t < 2; ++t) {
        auto reader = f.elementReader(t);
        MXF::SDK::MXFIO::ElementRecord record;
        std::uint64_t n = 0;
        // Edit units 0 to 14 are complete, which makes 15 reads for either track. The cut must end
        // the loop with false, not with an exception.
        while (reader->nextEditUnit(0, record))
            ++n;
        // The picture of unit 15 is cut; the sound of unit 14 is the last complete one.
        EXPECT_EQ(n, 15u) << "track " << t;
        EXPECT_TRUE(reader->atEnd());
    }
}

TEST(FrameWrappedReader, AnEditUnitWithoutItsElementIsKeyNotFound)
{
    FixtureSpec s;
    s.sound = {SoundTrack{}};
    s.ancTrack = true;
    // Edit units 0, 1, 2 and 7 get no ancillary packets and therefore no data element; the rest
    // get one packet.
    s.ancPackets = [](std::uint32_t u) {
        std::vector<AncPacket> packets;
        if (u >= 3 && u != 7)
            packets.push_back(AncPacket{9, 0x61, 0x01, {1, 2, 3}});
        return packets;
    };
    for (bool useIndex : {true, false}) {
        OpenFixture f(s);
        // Track 2 is the ancillary track, after picture 0 and sound 1.
        auto reader = f.elementReader(2, useIndex);
        MXF::SDK::MXFIO::ElementRecord record;
        EXPECT_THROW(reader->nextEditUnit(0, record), MXF::SDK::Exceptions::KeyNotFound);
        // The exception does not spoil the reader: after a seek it goes on from an edit unit that
        // has its element.
        ASSERT_TRUE(reader->seek(3));
        ASSERT_TRUE(reader->nextEditUnit(0, record));
        EXPECT_EQ(record.position, 3u);
        ASSERT_TRUE(reader->seek(7));
        EXPECT_THROW(reader->nextEditUnit(0, record), MXF::SDK::Exceptions::KeyNotFound);
        // 24 is the last of the 25 edit units, so the read after it reports the end, not a missing
        // element.
        ASSERT_TRUE(reader->seek(24));
        ASSERT_TRUE(reader->nextEditUnit(0, record));
        EXPECT_FALSE(reader->nextEditUnit(0, record));
    }
}

TEST(FrameWrappedReader, FindsSoundByOrderWhateverTheTrackNumbersSay)
{
    FixtureSpec s;
    s.sound = {SoundTrack{1, 16}, SoundTrack{1, 24}, SoundTrack{2, 16}};
    s.firstSoundElementNumber = 1;
    OpenFixture f(s);
    for (std::size_t t = 1; t <= 3; ++t) {
        // This is a copy, so the wrong number reaches only the reader under test. The file numbers
        // its sounds from 1: sound track 2 now carries the number of the first sound, and a reader
        // trusting it would return the wrong element.
        auto track = f.track(t);
        track.trackNumber = 0x16030100 + static_cast<std::uint32_t>(t - 1);  // numbered from 0: off by one
        MXF::SDK::MXFIO::FrameWrappedElementReader reader(*f.reader, track, f.index, nullptr);
        MXF::SDK::MXFIO::ElementRecord record;
        ASSERT_TRUE(reader.nextEditUnit(0, record));
        EXPECT_EQ(record.packet->keyAbsoluteOffset(), f.elementsOf(t)[0].keyOffset) << "sound track " << t;
        // 48000 / 25 = 1920 samples per edit unit. The three sounds have block sizes of 2, 3 and 4
        // bytes, giving 3840, 5760 and 7680, so a mix-up would show here too.
        EXPECT_EQ(reader.elementBytesPerEditUnit(), 1920u * track.blockAlign);
    }
}

}  // namespace
