/*
 * Checks that the container-level readers find a file's tracks and hand over the right elements,
 * in frame-wrapped and clip-wrapped files. WithMetadata builds and opens a fixture, parses its
 * header metadata and supplies the container or material package that the reader under test needs.
 * Expected offsets and lengths come from the fixture's layout, so a reader is compared with what
 * the writer recorded. ContentStorageReader is tested track by track, EssenceReader with the
 * tracks of an edit unit together, and both again with a profile that claims the data track. The
 * last test checks the fixture's own metadata extras.
 */
#include <gtest/gtest.h>

#include "EssenceFixtures.h"
#include "MXF/SDK/Essence/ContentStorageReader.h"
#include "MXF/SDK/Essence/EssenceReader.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/Metadata/HeaderMetadataReader.h"
#include "MXF/SDK/Metadata/Structural/Labels.h"
#include "MXF/SDK/Metadata/Structural/Packages.h"
#include "MXF/SDK/Metadata/Structural/Preface.h"
#include "MXF/SDK/Metadata/Structural/Tracks.h"
#include "MXF/SDK/Types/LabelMatch.h"

using namespace VexiloFixtures;
using EssenceTest::OpenFixture;
namespace MXFIO = MXF::SDK::MXFIO;
namespace Structural = MXF::SDK::Metadata::Structural;

namespace {

// Opens the fixture first, then reads the metadata from the header partition of that same reader.
// preface is looked up inside metadata and stays null if nothing was read, so tests that use it
// need a fixture whose header metadata parses.
struct WithMetadata : OpenFixture {
    std::unique_ptr<MXF::SDK::Metadata::PartitionMetadata> metadata;
    Structural::Preface* preface = nullptr;

    explicit WithMetadata(const FixtureSpec& s) : OpenFixture(s)
    {
        metadata = MXF::SDK::Metadata::readHeaderMetadata(*reader->headerPartition(), {});
        if (metadata)
            preface = Structural::findPreface(*metadata);
    }
    // Takes only the first essence container. A missing preface or content storage gives null
    // instead of a crash, which lets a test assert on the result before it builds a reader.
    const Structural::EssenceContainerData* container() const
    {
        return preface && preface->contentStorage() ? preface->contentStorage()->essenceContainerData(0) : nullptr;
    }
    // Needs a non-null preface that has a content storage, as neither is checked here. The first
    // package whose dynamic type is MaterialPackage wins, and null means there is none.
    const Structural::GenericPackage* materialPackage() const
    {
        for (Structural::GenericPackage* p : preface->contentStorage()->packages())
            if (dynamic_cast<Structural::MaterialPackage*>(p))
                return p;
        return nullptr;
    }
};

struct CsrCase {
    const char* name;
    FixtureSpec spec;
};

void PrintTo(const CsrCase& c, std::ostream* os) { *os << c.name; }

// Later tests pick cases by position: Cases()[0] must stay the frame-wrapped file with four tracks
// and Cases()[2] the sound clip. Add new cases at the end.
std::vector<CsrCase> Cases()
{
    std::vector<CsrCase> cases;
    // Picture, two sounds and ancillary data make four tracks, with the data track last. With 25
    // edit units and 10 to a body partition, reading a track has to carry on from one partition
    // into the next.
    FixtureSpec op1a;
    op1a.sound = {SoundTrack{1, 16}, SoundTrack{2, 24}};
    op1a.ancTrack = true;
    op1a.editUnitsPerBodyPartition = 10;
    op1a.indexPlace = IndexPlace::BodyAndFooter;
    cases.push_back({"op1a_three_kinds", op1a});
    {
        FixtureSpec s;
        s.pattern = Pattern::OPAtom;
        s.wrapping = Wrapping::Clip;
        cases.push_back({"opatom_clip_picture", s});
    }
    {
        FixtureSpec s;
        s.pattern = Pattern::OPAtom;
        s.picture = PictureKind::None;
        s.sound = {SoundTrack{1, 24}};
        s.wrapping = Wrapping::Clip;
        // At an edit rate of 48000 one edit unit is one sample, so 4800 edit units last 0.1 s and
        // take 4800 x 3 = 14400 bytes in one 24-bit channel.
        s.editRateNumerator = 48000;
        s.editUnits = 4800;
        s.index = IndexKind::CBE;
        s.cbeDurationZero = true;
        cases.push_back({"opatom_clip_sound_per_sample", s});
    }
    return cases;
}

class ContentStorage : public ::testing::TestWithParam<CsrCase> {};

TEST_P(ContentStorage, ReadsEachTrackOfTheContainer)
{
    WithMetadata f(GetParam().spec);
    ASSERT_TRUE(f.container());
    MXFIO::ContentStorageReader storage(*f.reader, f.container());
    EXPECT_EQ(storage.bodySID(), 1u);
    EXPECT_EQ(storage.indexSID(), 2u);
    // An unknown track ID gives a null reader, not an exception.
    EXPECT_EQ(storage.elementReader(99), nullptr);
    for (std::size_t t = 0; t < f.layout.tracks.size(); ++t) {
        SCOPED_TRACE("track " + std::to_string(t));
        MXFIO::EssenceTrack info;
        ASSERT_TRUE(storage.describeTrack(f.layout.tracks[t].trackID, info));
        EXPECT_EQ(info.trackNumber, f.layout.tracks[t].trackNumber);
        EXPECT_EQ(info.duration, GetParam().spec.editUnits);
        auto reader = storage.elementReader(f.layout.tracks[t].trackID);
        ASSERT_TRUE(reader);
        const auto expected = f.elementsOf(t);
        MXFIO::ElementRecord record;
        // A clip-wrapped track has a single element, so expected[0] describes the whole clip. The
        // first read, from edit unit 0, must cover all of its value; after a seek to the last edit
        // unit exactly one more read succeeds.
        if (GetParam().spec.wrapping == Wrapping::Clip) {
            EXPECT_FALSE(reader->isFrameWrapped());
            ASSERT_TRUE(reader->nextEditUnit(0, record));
            EXPECT_EQ(record.packet->valueAbsoluteOffset(), expected[0].valueOffset);
            EXPECT_EQ(record.packet->length(), expected[0].valueLength);
            ASSERT_TRUE(reader->seek(GetParam().spec.editUnits - 1));
            ASSERT_TRUE(reader->nextEditUnit(0, record));
            EXPECT_FALSE(reader->nextEditUnit(0, record));
            continue;
        }
        for (const auto& e : expected) {
            ASSERT_TRUE(reader->nextEditUnit(0, record));
            EXPECT_EQ(record.packet->keyAbsoluteOffset(), e.keyOffset);
        }
        // One read beyond the recorded elements must fail, which proves that the reader adds none
        // of its own.
        EXPECT_FALSE(reader->nextEditUnit(0, record));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ContentStorage, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CsrCase>& i) { return std::string(i.param.name); });

TEST(ContentStorageReader, EntersASoundClipAtTheCallersRate)
{
    FixtureSpec s = Cases()[2].spec;
    WithMetadata f(s);
    MXFIO::ContentStorageReader storage(*f.reader, f.container());
    // Counted at 25 edit units a second: edit unit 2 starts at sample 3840, and the
    // 4800 samples end inside edit unit 2.
    auto reader = storage.elementReader(f.layout.tracks[0].trackID, 0, -1, {25, 1});
    ASSERT_TRUE(reader->seek(2));
    MXFIO::ElementRecord record;
    ASSERT_TRUE(reader->nextEditUnit(0, record));
    EXPECT_EQ(record.packet->valueAbsoluteOffset(), f.layout.elements[0].valueOffset + 3840u * 3u);
    // From sample 3840 only 4800 - 3840 = 960 samples remain, at 3 bytes each, so the last edit
    // unit is shorter than the others.
    EXPECT_EQ(record.packet->length(), 960u * 3u);
    EXPECT_FALSE(reader->seek(3));
    // The nominal size is still that of a full edit unit: 48000 / 25 = 1920 samples, or 5760
    // bytes.
    EXPECT_EQ(reader->elementBytesPerEditUnit(), 1920u * 3u);
}

TEST(ContentStorageReader, HonoursTheStartAndEndOfTheRangeAskedFor)
{
    WithMetadata f(Cases()[0].spec);
    MXFIO::ContentStorageReader storage(*f.reader, f.container());
    auto reader = storage.elementReader(f.layout.tracks[0].trackID, 5, 8);
    MXFIO::ElementRecord record;
    std::vector<std::uint64_t> units;
    while (reader->nextEditUnit(0, record))
        units.push_back(record.position);
    // The end of the range is exclusive: 5 to 8 yields 5, 6 and 7. Edit unit 8 exists in the file,
    // yet seeking to it is refused because it lies outside the range.
    EXPECT_EQ(units, (std::vector<std::uint64_t>{5, 6, 7}));
    EXPECT_FALSE(reader->seek(8));
}

// A profile that takes the data track over, as a reader of private metadata does.
class DataProfile : public MXFIO::ContentStorageProfile, public MXFIO::CustomElementReaderFactory {
public:
    // The profile is its own factory, so whoever keeps the profile alive keeps the factory alive
    // too.
    MXFIO::CustomElementReaderFactory* customElementReaderFactory() override { return this; }
    // Answers for whatever definition it is asked about, but sets known only for the data label.
    // Picture and sound therefore stay with the library.
    int isEssenceDataDefinition(const MXF::SDK::Types::UniversalLabel& dd, bool& known) const override
    {
        known = MXF::SDK::Types::matches(dd, Structural::DataDefinitionULs::data);
        return kAnswered;
    }
    int declaredDuration(std::int64_t& duration) const override
    {
        duration = 0;
        return kAnswered;
    }
    // Notes which track was offered, then declines by leaving reader empty and returning false.
    // The recorded ID is how a test sees that the factory was asked at all.
    bool create(std::unique_ptr<MXFIO::ElementReader>& reader, std::uint32_t trackID,
                const MXF::SDK::Types::Rational&) override
    {
        created = trackID;
        reader.reset();
        return false;
    }
    std::uint32_t created = 0;
};

TEST(ContentStorageReader, LeavesTracksOfKnownDataDefinitionsToTheProfile)
{
    WithMetadata f(Cases()[0].spec);
    auto profile = std::make_shared<DataProfile>();
    MXFIO::ContentStorageReader storage(*f.reader, f.container(), true, true, profile);
    const std::uint32_t dataTrack = f.layout.tracks.back().trackID;
    storage.elementReader(dataTrack);
    EXPECT_EQ(profile->created, dataTrack);
    // The profile declines: the library reads the track itself, without trusting the
    // declared duration.
    auto reader = storage.elementReader(dataTrack);
    ASSERT_TRUE(reader);
    // The profile declared a duration of 0; the fallback reader reports -1 instead of repeating
    // it.
    EXPECT_EQ(reader->duration(), -1);
}

TEST(EssenceReader, ReadsEveryTrackOfAnEditUnitAndStandsAfterTheLastOne)
{
    WithMetadata f(Cases()[0].spec);
    MXFIO::EssenceReader essence(*f.reader, f.preface, f.materialPackage());
    ASSERT_EQ(essence.trackCount(), 4u);
    EXPECT_EQ(essence.editRate(), MXF::SDK::Types::Rational(25, 1));
    // Durations and positions are rational seconds, not edit units: 25 edit units at 25 per second
    // make 1/1.
    EXPECT_EQ(essence.duration(), MXF::SDK::Types::Rational(1, 1));
    std::uint64_t unit = 0;
    while (essence.nextElementEditUnit()) {
        ASSERT_EQ(essence.records().size(), 4u);
        for (std::size_t t = 0; t < 4; ++t)
            EXPECT_EQ(essence.records()[t].packet->keyAbsoluteOffset(), f.elementsOf(t)[unit].keyOffset);
        // Track 3 is the last element of each edit unit in the file. The source must stand at the
        // end of its value, so that a plain KLV read can continue from there.
        const auto last = f.elementsOf(3)[unit];
        EXPECT_EQ(f.source->absoluteOffset(), last.valueOffset + last.valueLength);
        ++unit;
    }
    EXPECT_EQ(unit, 25u);
    ASSERT_TRUE(essence.seek({12, 25}));  // 0.48 s: edit unit 12
    EXPECT_EQ(essence.position(), MXF::SDK::Types::Rational(12, 25));
    ASSERT_TRUE(essence.nextElementEditUnit());
    EXPECT_EQ(essence.records()[0].packet->keyAbsoluteOffset(), f.elementsOf(0)[12].keyOffset);
}

TEST(EssenceReader, LeavesTheProfilesTracksForTheNextKlv)
{
    WithMetadata f(Cases()[0].spec);
    MXFIO::EssenceReader essence(*f.reader, f.preface, f.materialPackage(), true, true, std::make_shared<DataProfile>());
    // The data track belongs to the profile, so three of the four tracks remain. After one edit
    // unit the shared KLV reader must stand before the skipped data element, not beyond it.
    ASSERT_EQ(essence.trackCount(), 3u);
    ASSERT_TRUE(essence.nextElementEditUnit());
    // The data element follows the last element the essence reader knows.
    auto next = f.reader->klvReader().nextKLV();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->keyAbsoluteOffset(), f.elementsOf(3)[0].keyOffset);
}

TEST(FixtureMetadata, CarriesIdentificationDarkPropertiesAndExtraSets)
{
    FixtureSpec s;
    s.identifications = {Identification{u"Panasonic", u"AJ-HPX3100", u"2.10", u"P2", {2, 10, 0, 0, 1}}};
    const Key privateUL = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x0e, 0x0e, 0x7e, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    s.extraItems = {ExtraItem{Target::Preface, 0xff01, privateUL, {1, 2, 3, 4}},
                    ExtraItem{Target::PictureDescriptor, 0x7fff, Key{}, {9, 9}}};
    s.extraSets = {ExtraSet{{0x06, 0x0e, 0x2b, 0x34, 0x02, 0x53, 0x01, 0x05, 0x0e, 0x09, 0x06, 0x07, 0x01, 0x01, 0x01, 0x03},
                            {0x3c, 0x0a, 0x00, 0x10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}};
    WithMetadata f(s);
    ASSERT_TRUE(f.preface);
    const Structural::Identification* ident = f.preface->identification(0);
    ASSERT_TRUE(ident);
    EXPECT_EQ(ident->companyName()->text(), u"Panasonic");
    EXPECT_EQ(ident->productName()->text(), u"AJ-HPX3100");
    const auto dark = f.preface->darkProperties();
    // Two extra items were written, but one went into the picture descriptor. The preface must
    // report only its own.
    ASSERT_EQ(dark.size(), 1u);
    EXPECT_EQ(dark[0]->tag.value(), 0xff01);
    EXPECT_EQ(dark[0]->ul, privateUL);
    EXPECT_EQ(dark[0]->raw, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(f.metadata->find(s.extraSets[0].key).size(), 1u);
}

}  // namespace
