/*
 * Checks reading of clip-wrapped tracks, where one KLV holds many edit units and a unit is entered
 * at a computed position. The positions come from an index table or, for sound, from sample rate,
 * edit rate and block size. Most tests build a fixture, take a reader for a track and compare the
 * packets with the offsets in the fixture's layout. Others use media files, to enter real clips
 * and to tell a clip from an element of a single edit unit. Cut and growing files show that the
 * reachable units follow the bytes present.
 */
#include <gtest/gtest.h>

#include "EssenceFixtures.h"
#include "fixtures/FixturePresets.h"
#include "support/TestMedia.h"
#include "MXF/SDK/Exceptions/Exceptions.h"

using namespace VexiloFixtures;
using EssenceTest::OpenFixture;

namespace {

// A single picture track in one KLV. The index is left at the fixture's default; a test that wants
// none has to switch it off.
FixtureSpec ClipPicture()
{
    FixtureSpec s;
    s.pattern = Pattern::OPAtom;
    s.wrapping = Wrapping::Clip;
    s.kag = 512;
    return s;
}

// Sound only, two channels of 24 bits, so a sample takes 6 bytes; the tests use that number to
// work out positions. The rate is the edit rate's numerator, and a caller who needs another
// denominator sets it afterwards.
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
        // The layout gives unit offsets relative to the clip's value, so the value's own place in
        // the file is added.
        const std::uint64_t first = clip.valueOffset + f.layout.editUnitOffsets[k];
        EXPECT_EQ(record.packet->valueAbsoluteOffset(), first);
        EXPECT_EQ(record.packet->length(), clip.valueOffset + clip.valueLength - first);
        EXPECT_EQ(record.position, k);
        // After each call the source stands at the end of the clip, not at the next unit, so the
        // reader cannot rely on the source's position to find the next one.
        EXPECT_EQ(f.source->absoluteOffset(), clip.valueOffset + clip.valueLength);
    }
    EXPECT_FALSE(reader->nextEditUnit(0, record));
    // Running off the end is not final: a seek back makes the reader usable again.
    ASSERT_TRUE(reader->seek(9));
    ASSERT_TRUE(reader->nextEditUnit(0, record));
    EXPECT_EQ(record.packet->valueAbsoluteOffset(), clip.valueOffset + f.layout.editUnitOffsets[9]);
    // The value reads the essence bytes themselves.
    std::uint8_t start[4];
    record.packet->value().readValue(start, 4);
    // Unit 9 opens with 00 00 01, the start code prefix of MPEG video, which shows that the offset
    // meets the start of a picture's data.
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
    // Picture units vary in size, so without an index nothing tells where unit 3 begins. Unit 0
    // has been read already, and the failed seek does not bring it back.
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
    // samplesBefore is the number of samples ahead of the unit. At 25 units a second each holds
    // 48000 / 25 = 1920. At 30000/1001 it is 1601.6, or 8008/5, and unit 7 begins at 56056 / 5 =
    // 11211, rounded down. Multiplying before dividing keeps the rounding from adding up.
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
        // Samples become bytes with 6 bytes per sample: unit 3 at 25 a second begins 5760 x 6 =
        // 34560 bytes into the clip.
        EXPECT_EQ(record.packet->valueAbsoluteOffset(), clip.valueOffset + c.samplesBefore * 6) << c.rate;
        EXPECT_FALSE(reader->seek(c.units + 1));
    }
}

TEST(ClipWrappedReader, ReadsACutClipAsFarAsItReaches)
{
    FixtureSpec s = Growing(ClipSound(25, 10));
    s.index = IndexKind::None;
    // Built once uncut, only to learn where the clip's value starts, which the position of the cut
    // depends on.
    const Fixture full = BuildFixture(s);
    const WrittenElement clip = full.layout.elements.at(0);
    s.cutAt = clip.valueOffset + 4 * 1920 * 6 + 100;  // four and a bit edit units
    OpenFixture f(s);
    auto reader = f.elementReader(0);
    EXPECT_EQ(reader->elementBytesPerEditUnit(), 1920u * 6u);
    MXF::SDK::MXFIO::ElementRecord record;
    ASSERT_TRUE(reader->nextEditUnit(0, record));
    // From unit 0 the packet ends where the file does, at 46180 bytes, and not where the clip was
    // meant to end.
    EXPECT_EQ(record.packet->length(), 4u * 1920u * 6u + 100u);
    ASSERT_TRUE(reader->seek(4));
    ASSERT_TRUE(reader->nextEditUnit(0, record));
    // Unit 4 starts at byte 46080 and has 100 bytes left. A unit that is only partly there can
    // still be entered, but unit 5 has no byte at all.
    EXPECT_EQ(record.packet->length(), 100u);
    EXPECT_FALSE(reader->seek(5));
    EXPECT_FALSE(reader->nextEditUnit(0, record));
}

// Files labelled frame-wrapped but written as one KLV per track: entered at each edit
// unit through their index, every unit starts with its codec's own header.
TEST(ClipWrappedReader, ReadsOneKlvTracksOfSharedMediaAtEachEditUnit)
{
    VEXILO_NEEDS_MEDIA();
    struct Case {
        const char* file;
        std::uint32_t trackNumber;
        MXF::SDK::MXFIO::EssenceTrack::Kind kind;
        std::vector<std::uint8_t> frameStart;  // empty: sound
        std::uint64_t units;
    };
    const Case cases[] = {
        {"dnx/dnxhd36_1080p25_opatom.mxf", 0x15010600, MXF::SDK::MXFIO::EssenceTrack::Kind::Picture, {0x00, 0x00, 0x02, 0x80, 0x01}, 25},
        // ffmpeg's JPEG 2000 encoder writes each frame as a JP2 file: signature box first.
        {"j2k/j2k_native_opatom_320x240.mxf", 0x15010800, MXF::SDK::MXFIO::EssenceTrack::Kind::Picture, {0x00, 0x00, 0x00, 0x0c, 0x6a, 0x50, 0x20, 0x20}, 25},
        {"audio/pcm16_opatom.mxf", 0x16010100, MXF::SDK::MXFIO::EssenceTrack::Kind::Sound, {}, 48000},
        {"variants/pcm16_opatom_open_header_cut_mid_klv.mxf", 0x16010100, MXF::SDK::MXFIO::EssenceTrack::Kind::Sound, {}, 28795},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        MXF::SDK::DataIO::File::FileDataSource source(VexiloTest::MediaPath(c.file).string());
        MXF::SDK::MXFIO::Reader2 reader(source, {});
        std::uint32_t indexSID = 0;
        // Keeps the first index SID that is not 0 on the way through the partitions. If there is
        // none, the index stays null and sound has to be placed by its sample layout.
        for (auto* p = reader.headerPartition(); p; p = reader.nextPartition(p))
            indexSID = indexSID ? indexSID : p->pack().indexSID;
        std::shared_ptr<const MXF::SDK::IndexTables::IndexTable> index;
        if (indexSID)
            index = MXF::SDK::IndexTables::loadIndexTable(reader, indexSID, 1);
        MXF::SDK::MXFIO::EssenceTrack track;
        track.trackNumber = c.trackNumber;
        track.kind = c.kind;
        track.bodySID = 1;
        // Sound is addressed by single samples, so its edit rate equals the sample rate and
        // `units` counts samples. Pictures have 25 units a second.
        track.editRate = c.frameStart.empty() ? MXF::SDK::Types::Rational{48000, 1} : MXF::SDK::Types::Rational{25, 1};
        track.sampleRate = {48000, 1};
        track.blockAlign = 2;
        ASSERT_TRUE(MXF::SDK::MXFIO::ClipWrappedElementReader::holdsSeveralEditUnits(reader, track, index));
        MXF::SDK::MXFIO::ClipWrappedElementReader clip(reader, track, index, nullptr);
        MXF::SDK::MXFIO::ElementRecord record;
        std::uint64_t clipEnd = 0;
        // The first two units, one in the middle and the last: for 25 units these are 0, 1, 12 and
        // 24.
        for (std::uint64_t k : {std::uint64_t(0), std::uint64_t(1), c.units / 2, c.units - 1}) {
            ASSERT_TRUE(clip.seek(k)) << k;
            ASSERT_TRUE(clip.nextEditUnit(0, record)) << k;
            const std::uint64_t end = record.packet->valueAbsoluteOffset() + record.packet->length();
            // 0 means that no end is known yet. From the second unit on, each packet has to end
            // where the one before it ended.
            if (clipEnd) {
                EXPECT_EQ(end, clipEnd);
            }
            clipEnd = end;
            if (c.frameStart.empty()) {
                // Samples take 2 bytes here, so the packet shrinks by 2 per unit and the last one
                // is 2 bytes long.
                EXPECT_EQ(record.packet->length(), (c.units - k) * 2);
            } else {
                std::vector<std::uint8_t> start(c.frameStart.size());
                record.packet->value().readValue(start.data(), start.size());
                EXPECT_EQ(start, c.frameStart) << "edit unit " << k;
            }
        }
        // Units count from 0, so the number of units is the first position that cannot be entered.
        EXPECT_FALSE(clip.seek(c.units));
    }
}

TEST(ClipWrappedReader, OneEditUnitOfSoundIsNoClip)
{
    // At 30000/1001 an edit unit holds 1601 or 1602 samples, so the second
    // edit unit by the sample layout (at 1601) starts inside a first element of
    // 1602; and a D-10 AES3 element holds 32 bytes a sample, not the block align.
    // Neither is a clip.
    struct Case {
        const char* file;
        std::uint32_t trackNumber;
        std::uint32_t blockAlign;
    };
    // In the second row, a unit of 1601 samples at 8 bytes would take 12808 bytes, while the
    // element holds 1601 x 32 = 51232. Judged by the block size alone it would pass for four
    // units.
    const Case cases[] = {
        {"mpeg2/mpeg2_2997_dropframe_tc.mxf", 0x16010300, 2},
        {"d10/d10_imx50_525.mxf", 0x06011000, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Skipping leaves the whole test, so later rows are not tried either once a file is
        // absent.
        if (!std::filesystem::exists(VexiloTest::MediaPath(c.file)))
            GTEST_SKIP() << "no shared media";
        MXF::SDK::DataIO::File::FileDataSource source(VexiloTest::MediaPath(c.file).string());
        MXF::SDK::MXFIO::Reader2 reader(source, {});
        MXF::SDK::MXFIO::EssenceTrack track;
        track.trackNumber = c.trackNumber;
        track.kind = MXF::SDK::MXFIO::EssenceTrack::Kind::Sound;
        track.bodySID = 1;
        track.editRate = {30000, 1001};
        track.sampleRate = {48000, 1};
        track.blockAlign = c.blockAlign;
        // Without an index the decision rests on the sample layout and the size of the element.
        EXPECT_FALSE(MXF::SDK::MXFIO::ClipWrappedElementReader::holdsSeveralEditUnits(reader, track, nullptr));
    }
}

namespace {

// Answers the question about reading to the end of data with true. The return value says that an
// answer was given, and the answer itself goes out through the reference.
class GrowingProfile : public MXF::SDK::MXFIO::ContentStorageProfile {
public:
    int readsToEndOfData(bool& value) const override
    {
        value = true;
        return kAnswered;
    }
};

}  // namespace

TEST(ClipWrappedReader, FollowsAClipThatIsStillBeingWritten)
{
    FixtureSpec s = Growing(ClipSound(25, 10));
    s.index = IndexKind::None;
    const Fixture full = BuildFixture(s);
    const WrittenElement clip = full.layout.elements.at(0);
    const std::uint64_t unit = 1920 * 6;
    // The file grows between reads: a vector source over a buffer that is extended.
    std::vector<std::uint8_t> storage = full.bytes;
    // Two whole edit units can be seen at first. The complete bytes are in storage from the start;
    // only this limit moves.
    std::size_t visible = clip.valueOffset + 2 * unit;
    // A source that ends at mVisible. It holds the limit by reference, so raising the variable
    // outside makes the file longer for a reader that is already open.
    class View : public MXF::SDK::DataIO::RandomAccessDataSource {
    public:
        View(const std::vector<std::uint8_t>& b, const std::size_t& n) : mBytes(b), mVisible(n) {}
        std::uint64_t absoluteOffset() override { return mAt; }
        bool endOfStream() override { return mAt >= mVisible; }
        std::uint64_t read(std::uint8_t* out, std::uint64_t count) override
        {
            // The comparison comes first because the numbers are unsigned: a position past the
            // limit would make the difference wrap to a huge count.
            const std::uint64_t n = mAt >= mVisible ? 0 : std::min<std::uint64_t>(count, mVisible - mAt);
            std::copy(mBytes.begin() + mAt, mBytes.begin() + mAt + n, out);
            mAt += n;
            return n;
        }
        std::uint64_t skip(std::uint64_t count) override
        {
            const std::uint64_t n = mAt >= mVisible ? 0 : std::min<std::uint64_t>(count, mVisible - mAt);
            mAt += n;
            return n;
        }
        std::uint64_t remaining() override { return mAt >= mVisible ? 0 : mVisible - mAt; }
        void discard() override {}
        // The position is not held to the limit. Past it, reads give 0 bytes and the stream counts
        // as ended until the limit moves on.
        std::uint64_t seek(std::uint64_t position) override { return mAt = position; }

    private:
        const std::vector<std::uint8_t>& mBytes;
        const std::size_t& mVisible;
        std::uint64_t mAt = 0;
    } view(storage, visible);
    MXF::SDK::MXFIO::Reader2 reader(view, {});
    MXF::SDK::MXFIO::EssenceTrack track;
    track.kind = MXF::SDK::MXFIO::EssenceTrack::Kind::Sound;
    track.bodySID = 1;
    track.editRate = {25, 1};
    track.sampleRate = {48000, 1};
    track.blockAlign = 6;
    MXF::SDK::MXFIO::ClipWrappedElementReader clipReader(reader, track, nullptr, std::make_shared<GrowingProfile>());
    // Unit 1 is fully visible. Unit 2 would begin exactly at the visible end, with no byte of its
    // own, so it is refused.
    EXPECT_TRUE(clipReader.seek(1));
    EXPECT_FALSE(clipReader.seek(2));
    visible = clip.valueOffset + 7 * unit + 10;  // the writer got further
    // The same reader must take in the new end, so an end remembered from the refused seek would
    // fail here. Unit 7 begins 7 x 11520 bytes into the clip and has the last 10 visible bytes.
    EXPECT_TRUE(clipReader.seek(7));
    MXF::SDK::MXFIO::ElementRecord record;
    ASSERT_TRUE(clipReader.nextEditUnit(0, record));
    EXPECT_EQ(record.packet->length(), 10u);
}
