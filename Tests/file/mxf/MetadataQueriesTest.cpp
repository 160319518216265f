/*
 * Asks the metadata queries about small synthetic files, so that each expected value can be worked
 * out from the test itself. A test lists its tracks as TrackSpecs, SmallFile turns them into
 * packages through MetadataBuilder, and the queries run on the metadata that Build returns. Many
 * queries hand back raw pointers, so that metadata is kept in a local for as long as they are
 * used. The cases are those where a query must choose or fall back: no primary package, labels of
 * another registry version, bit rates beyond 32 bits, or null input. The last test fills in an
 * identification set and reads it back.
 */
#include <gtest/gtest.h>

#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "MetadataBuilder.h"
#include "file/mxf/LabelMatch.h"
#include "file/mxf/MXFHelpers.h"
#include "file/mxf/MXFUtility.h"
#include "file/mxf/WriterIdentification.h"

namespace {

using namespace HelpersTest;
using MXF::SDK::Types::UniversalLabel;
namespace Structural = MXF::SDK::Metadata::Structural;
namespace DD = Structural::DataDefinitionULs;
namespace Keys = Structural::StructuralMetadataKeys;

// The same label under another registry version, as some writers store it.
UniversalLabel OtherVersion(UniversalLabel label)
{
    // Byte 7 holds the registry version in a SMPTE label. The label was passed by value, so the
    // caller's constant stays as it is.
    label[7] = 0x05;
    return label;
}

// Not equal to DD::picture byte for byte, so queries that find it must compare labels without the
// version.
const UniversalLabel kPictureDD5 = OtherVersion(DD::picture);
const UniversalLabel kSoundDD5 = OtherVersion(DD::audio);

// A file of one material and one source package whose tracks the test lists
// by data definition and edit rate; the source package gets DESCRIPTOR.
struct TrackSpec {
    // Goes on the track's sequence, and on its clip too unless the timecode flag is set.
    UniversalLabel dataDefinition;
    // With the defaults, {DD::picture} alone describes a picture track at 25/1.
    std::int32_t rateNumerator = 25;
    std::int32_t rateDenominator = 1;
    // Chooses a timecode component in place of a source clip. The data definition alone does not
    // do this, so timecode tracks need both.
    bool timecode = false;
};

// Good for one Build: a second call would add a second preface and further packages with the same
// two UMIDs to the same builder.
struct SmallFile {
    MetadataBuilder builder;
    Umid materialUmid = MetadataBuilder::MakeUmid(1);
    Umid sourceUmid = MetadataBuilder::MakeUmid(2);

    // Track IDs count from 1 in the order listed, and a clip starts at ten times its track's ID,
    // so the second track has ID 2 and start 20. The tests recognise tracks and clips by these
    // numbers.
    std::vector<Uid> Tracks(const std::vector<TrackSpec>& specs, const Umid* clipSource)
    {
        std::vector<Uid> tracks;
        std::uint32_t id = 1;
        for (const TrackSpec& spec : specs) {
            // A start of 90000 frames at base 25 is 3600 seconds, one hour. A null clipSource
            // gives the clip a zero UMID, so it names no package of the file.
            const Uid component = spec.timecode ? builder.Timecode(90000, 25, false)
                                                : builder.SourceClip(spec.dataDefinition, 10 * id,
                                                                     clipSource ? *clipSource : Umid{});
            const Uid sequence = builder.Sequence(spec.dataDefinition, {component});
            tracks.push_back(builder.Track(id++, spec.rateNumerator, spec.rateDenominator, sequence));
        }
        return tracks;
    }

    Vexilo::PartitionMetadataPtr Build(const std::vector<TrackSpec>& material, const std::vector<TrackSpec>& source,
                                       const Uid* descriptor, bool primary = true)
    {
        // The material clips name the source package by UMID before that package is added. This
        // works because the reference is a plain value, resolved later.
        const Uid materialPackage = builder.Package(true, materialUmid, Tracks(material, &sourceUmid));
        const Uid sourcePackage = builder.Package(false, sourceUmid, Tracks(source, nullptr), descriptor);
        const Uid container = builder.ContainerData(sourceUmid, 1);
        // The source package comes first, so a query that simply took the first package as the
        // material one would fail.
        const Uid storage = builder.ContentStorage({sourcePackage, materialPackage}, {container});
        // The returned identifier is not needed: no set refers to the preface, and findPreface
        // gets it from the metadata.
        builder.Preface(storage, primary ? &materialPackage : nullptr);
        return builder.Build();
    }
};

const TrackSpec kTimecodeTrack{DD::timecode12MActive, 25, 1, true};

TEST(MetadataQueriesTest, PrimaryPackagesWithAndWithoutThePrefacesChoice)
{
    // Both rounds expect the same packages: with the preface's reference the choice is given, and
    // without it the query has to find the material package among the stored ones.
    for (bool primary : {true, false}) {
        SmallFile file;
        const auto metadata = file.Build({{DD::picture}}, {{DD::picture}}, nullptr, primary);
        const Structural::Preface* preface = Structural::findPreface(metadata.get());
        const auto* material = MXFUtils::GetPrimaryMaterialPackage(preface);
        ASSERT_TRUE(material);
        EXPECT_EQ(*material->packageUID(), MXF::SDK::Types::UMID32(file.materialUmid.data()));
        const auto* source = MXFUtils::GetPrimarySourcePackage(preface);
        ASSERT_TRUE(source);
        EXPECT_EQ(*source->packageUID(), MXF::SDK::Types::UMID32(file.sourceUmid.data()));
        // The file has a single source package, so the last one and the primary one must be the
        // same object.
        EXPECT_EQ(MXFUtils::GetLastSourcePackage(preface->contentStorage()), source);
        EXPECT_EQ(MXFUtils::GetMaterialPackageUMID(metadata), *material->packageUID());
    }
    EXPECT_EQ(MXFUtils::GetPrimaryMaterialPackage(nullptr), nullptr);
}

// A multiple descriptor with a CDCI picture second and two sound descriptors:
// the file has picture and sound, so it is mixed.
TEST(MetadataQueriesTest, MultipleDescriptorWithPictureSecondAndTwoSounds)
{
    SmallFile file;
    // The first argument links each descriptor to a track ID. Build numbers the tracks in listed
    // order, picture 1 and sound 2 and 3, so the links are 2, 1, 3 in descriptor order.
    const Uid sound1 = file.builder.Sound(2, 1, 24, 48000, 1);
    const Uid picture = file.builder.Picture(Keys::cdciEssenceDescriptor, 1);
    const Uid sound2 = file.builder.Sound(3, 1, 24, 48000, 1);
    const Uid multiple = file.builder.Multiple({sound1, picture, sound2});
    const auto metadata =
        file.Build({{DD::picture}, {DD::audio}, {DD::audio}}, {{DD::picture}, {DD::audio}, {DD::audio}}, &multiple);

    // The picture stands second in the list, so the search has to go past a sound descriptor to
    // reach it.
    auto* found = MXFUtils::HasPictureDescriptor(metadata);
    ASSERT_TRUE(found);
    EXPECT_TRUE(dynamic_cast<Structural::CDCIEssenceDescriptor*>(found));
    EXPECT_EQ(MXFUtils::FindCDCIDescriptor(metadata), found);
    EXPECT_TRUE(MXFUtils::IsDisplayHeight1080(found));
    EXPECT_TRUE(MXFUtils::IsFieldBased(found));
    EXPECT_EQ(MXFUtils::ClassifyEssence(metadata), Vexilo::kEssenceMixed);

    const auto* container = MXFUtils::FirstEssenceContainerData(Structural::findPreface(metadata.get()));
    EXPECT_EQ(Vexilo::ClassifyEssenceContainer(container), Vexilo::kEssenceMixed);
    EXPECT_EQ(Vexilo::FindPictureEssenceDescriptor(container), found);
    // The descriptor for track 3 is the last in the list, so taking the first sound descriptor
    // would give track 2 and fail.
    const auto* byTrack3 = Vexilo::FindSoundEssenceDescriptor(container, 3, false);
    ASSERT_TRUE(byTrack3);
    EXPECT_EQ(*byTrack3->linkedTrackID(), 3u);
    // With true the ID is ignored and the first sound descriptor wins, which is the one linked to
    // track 2.
    EXPECT_EQ(*Vexilo::FindSoundEssenceDescriptor(container, 0, true)->linkedTrackID(), 2u);
    // No descriptor is linked to track 9, and the lookup by ID must not fall back to another one.
    EXPECT_EQ(Vexilo::FindSoundEssenceDescriptor(container, 9, false), nullptr);
    EXPECT_EQ(MXFUtils::HasSoundDescriptor(metadata, 3, false), byTrack3);
    EXPECT_EQ(Vexilo::FindDataEssenceDescriptor(container), nullptr);
    // Two 24-bit mono tracks at 48 kHz.
    EXPECT_EQ(MXFUtils::GetAudioBitRate(metadata), 2u * 48000u * 24u);
}

// Here the descriptor hangs directly on the source package, with no multiple descriptor around it,
// so the queries take their other path.
TEST(MetadataQueriesTest, SingleDescriptorsClassifyTheirContainer)
{
    {
        SmallFile file;
        const Uid sound = file.builder.Sound(1, 2, 16, 48000, 1);
        const auto metadata = file.Build({{DD::audio}}, {{DD::audio}}, &sound);
        EXPECT_EQ(MXFUtils::ClassifyEssence(metadata), Vexilo::kEssenceSoundOnly);
        const auto* source = MXFUtils::GetPrimarySourcePackage(Structural::findPreface(metadata.get()));
        // As with real files, this kind gives no track from the package lookup although the
        // essence is sound only.
        EXPECT_EQ(MXFUtils::FindTrackOfKind(source, Vexilo::kEssenceSoundOnly), nullptr);
        // The track identifier is not looked at for a single descriptor.
        EXPECT_TRUE(MXFUtils::HasSoundDescriptor(metadata, 77, false));
        // Two channels in one descriptor: 2 x 48000 x 16 = 1536000 bit/s.
        EXPECT_EQ(MXFUtils::GetAudioBitRate(metadata), 2u * 48000u * 16u);
        EXPECT_EQ(MXFUtils::FindAES3Descriptor(metadata), nullptr);  // a WAVE descriptor
    }
    {
        SmallFile file;
        const Uid picture = file.builder.Picture(Keys::mpeg2VideoDescriptor, 1);
        const auto metadata = file.Build({{DD::picture}}, {{DD::picture}}, &picture);
        EXPECT_EQ(MXFUtils::ClassifyEssence(metadata), Vexilo::kEssencePictureOnly);
        EXPECT_TRUE(dynamic_cast<Structural::MPEG2VideoDescriptor*>(MXFUtils::HasPictureDescriptor(metadata)));
        // A picture descriptor adds nothing to the audio rate, so the sum stays at zero.
        EXPECT_EQ(MXFUtils::GetAudioBitRate(metadata), 0u);
    }
}

// Numbers from the file must not wrap the bit rate around.
TEST(MetadataQueriesTest, AudioBitRateOfHugeNumbersIsHeldAtTheLargestValue)
{
    struct Case {
        std::uint32_t channels, bits;
        std::int32_t numerator, denominator;
        std::uint32_t expected;
    };
    // The rate is channels x bits x numerator / denominator: 8 x 24 x 48000 = 9216000. In the 512
    // case the ratio is 1, yet 16 x 32 x 0x7fffffff is about 2^40 before the division, so 32-bit
    // arithmetic would spoil it. A zero denominator must not be divided by, and results above
    // 0xffffffff stay at that limit.
    const Case cases[] = {
        {8, 24, 48000, 1, 9216000},
        {2, 24, 96000, 1, 4608000},
        {1, 16, 48000, 0, 0},                        // no rate: nothing
        {1, 32, 2000000000, 1, 0xffffffffu},         // 64e9 bit/s per channel
        {0xffffffffu, 24, 48000, 1, 0xffffffffu},    // an absurd channel count
        {16, 32, 0x7fffffff, 0x7fffffff, 512},       // a large but exact ratio
        {1, 24, 48000, -1, 0},                       // a negative rate adds nothing
    };
    for (const Case& c : cases) {
        SmallFile file;
        const Uid sound = file.builder.Sound(1, c.channels, c.bits, c.numerator, c.denominator);
        const auto metadata = file.Build({{DD::audio}}, {{DD::audio}}, &sound);
        EXPECT_EQ(MXFUtils::GetAudioBitRate(metadata), c.expected) << c.channels << " " << c.numerator;
    }
    // Several descriptors whose sum passes 32 bits.
    SmallFile file;
    // Each descriptor gives 62500000 x 32 = 2000000000. Two of them still fit in 32 bits; the
    // third makes 6000000000, which would wrap to 1705032704 if the sum were not held at the
    // limit.
    std::vector<Uid> sounds;
    for (std::uint32_t i = 0; i < 3; ++i)
        sounds.push_back(file.builder.Sound(i + 1, 1, 32, 2000000000 / 32, 1));  // 2e9 each
    const Uid multiple = file.builder.Multiple(sounds);
    const auto metadata = file.Build({{DD::audio}}, {{DD::audio}, {DD::audio}, {DD::audio}}, &multiple);
    EXPECT_EQ(MXFUtils::GetAudioBitRate(metadata), 0xffffffffu);
}

TEST(MetadataQueriesTest, TracksByKindIgnoreTheRegistryVersion)
{
    SmallFile file;
    // IDs follow position, so the timecode is track 1, data 2, the pictures 3 and 4, the labelled
    // sounds 5 and 6, data at 48000 is 7 and sound at 44100 is 8. The expected numbers below refer
    // to this order, so insert new tracks at the end or renumber them.
    const std::vector<TrackSpec> tracks = {
        kTimecodeTrack,
        {DD::data},
        {Vexilo::DataDefinitions::kLegacyPicture},
        {kPictureDD5},
        {kSoundDD5, 48000, 1},
        {Vexilo::DataDefinitions::kLegacySound, 48000, 1},
        {DD::data, 48000, 1},  // a sound-rate track whatever it says it is
        {DD::audio, 44100, 1},
    };
    // No descriptor is given, so the track lookups have to work from labels and rates alone.
    const auto metadata = file.Build(tracks, tracks, nullptr);
    const Structural::Preface* preface = Structural::findPreface(metadata.get());
    const Structural::GenericPackage* package = MXFUtils::GetPrimarySourcePackage(preface);
    // Zero can stand for "no track" because SmallFile numbers its tracks from 1.
    const auto trackID = [](const Structural::TimelineTrack* track) { return track ? *track->trackID() : 0u; };

    EXPECT_EQ(trackID(MXFUtils::FindDataTrack(package)), 2u);
    EXPECT_EQ(trackID(MXFUtils::FindTrackOfKind(package, Vexilo::kEssenceMixed)), 3u);  // legacy picture
    // This kind passes over the legacy picture on track 3 and stops at track 4, which is labelled
    // picture. Despite its name it is not limited to sound here, and it agrees with
    // FindPictureOrSoundTrack below.
    EXPECT_EQ(trackID(MXFUtils::FindTrackOfKind(package, Vexilo::kEssenceSoundTrack)), 4u);
    EXPECT_EQ(trackID(MXFUtils::FindTrackOfKind(package, Vexilo::kEssencePictureOnly)), 3u);
    EXPECT_EQ(MXFUtils::FindTrackOfKind(package, Vexilo::kEssenceSoundOnly), nullptr);
    EXPECT_EQ(trackID(MXFUtils::FindPictureOrSoundTrack(package)), 4u);
    EXPECT_EQ(trackID(MXFUtils::FindTimelineTrackByID(package, 6)), 6u);

    // Sound tracks in a mixed container: by data definition or by rate.
    const auto* container = MXFUtils::FirstEssenceContainerData(preface);
    std::vector<std::uint32_t> sound;
    // Ten indexes are tried for eight tracks, so those beyond the last match must give null and
    // leave the list alone.
    for (std::uint32_t i = 0; i < 10; ++i) {
        if (const auto* track = Vexilo::FindEssenceTrack(i, container, Vexilo::kEssenceMixed))
            sound.push_back(trackID(track));
    }
    // Tracks 5, 6 and 8 qualify by their label, the last one at 44100. Track 7 is labelled data
    // and gets in by its rate of 48000.
    EXPECT_EQ(sound, (std::vector<std::uint32_t>{5, 6, 7, 8}));
    // A sound-only container counts every essence track, never timecode or data.
    std::vector<std::uint32_t> essence;
    for (std::uint32_t i = 0; i < 10; ++i) {
        if (const auto* track = Vexilo::FindEssenceTrack(i, container, Vexilo::kEssenceSoundOnly))
            essence.push_back(trackID(track));
    }
    // Pictures count here as well. Track 7 drops out because it is labelled data: the rate that
    // made it sound in the mixed case does not help it here.
    EXPECT_EQ(essence, (std::vector<std::uint32_t>{3, 4, 5, 6, 8}));
    // Index 7 lies beyond the four sound tracks, yet the first of them is returned, so for this
    // kind the index does not count tracks.
    EXPECT_EQ(trackID(Vexilo::FindEssenceTrack(7, container, Vexilo::kEssenceSoundTrack)), 5u);
    // A picture-only container gives no track even at index 0, which is what ends the counting
    // loop in MediaMetadataTest at zero.
    EXPECT_EQ(Vexilo::FindEssenceTrack(0, container, Vexilo::kEssencePictureOnly), nullptr);
    // Material packages are not source packages.
    EXPECT_EQ(MXFUtils::FindEssenceTrackOfPackage(MXFUtils::GetPrimaryMaterialPackage(preface), 0, 0), nullptr);
}

TEST(MetadataQueriesTest, TimecodeOnlyInTheSourcePackage)
{
    SmallFile file;
    // The material package has no timecode, so the search must go on to the source package and
    // look beyond its picture track.
    const auto metadata =
        file.Build({{DD::picture}}, {{DD::picture, 25, 1}, {DD::timecode12MActive, 30000, 1001, true}}, nullptr);
    MXF::SDK::Types::Rational rate;
    const auto* timecode = MXFUtils::FindTimecodeComponent(metadata, &rate);
    ASSERT_TRUE(timecode);
    EXPECT_EQ(*timecode->startTimecode(), 90000);
    // The rate is the edit rate of the track that holds the timecode. The picture track's 25/1 and
    // the component's own base of 25 would both be wrong.
    EXPECT_EQ(rate, MXF::SDK::Types::Rational(30000, 1001));

    SmallFile none;
    EXPECT_EQ(MXFUtils::FindTimecodeComponent(none.Build({{DD::picture}}, {{DD::picture}}, nullptr), &rate), nullptr);
    // Null metadata gives null, just as metadata without a timecode does.
    EXPECT_EQ(MXFUtils::FindTimecodeComponent(Vexilo::PartitionMetadataPtr(), &rate), nullptr);
}

TEST(MetadataQueriesTest, ClipStartSourceClipIDsAndEditRate)
{
    SmallFile file;
    // The clips of the material package start at 20 for sound and 30 for picture. The four clip
    // tracks and timecodes carry the rates 25, 48000 and 50, so each result shows which track it
    // came from.
    const auto metadata = file.Build({kTimecodeTrack, {DD::audio, 48000, 1}, {DD::picture, 25, 1}},
                                     {kTimecodeTrack, {DD::picture, 50, 1}}, nullptr);
    const MXF::SDK::Types::Rational* rate = nullptr;
    const std::int64_t* start = MXFUtils::GetSourceClipStartPosition(metadata, &rate);
    ASSERT_TRUE(start);
    EXPECT_EQ(*start, 20);  // the second track's clip; the first holds a timecode
    ASSERT_TRUE(rate);
    // The rate comes from the picture track of the source package. The clip's own track runs at
    // 48000/1 and the material picture at 25/1.
    EXPECT_EQ(*rate, MXF::SDK::Types::Rational(50, 1));

    const Structural::Preface* preface = Structural::findPreface(metadata.get());
    const auto ids = Vexilo::GetSourceClipIDs(preface);
    ASSERT_EQ(ids.size(), 2u);  // one per track with a source clip
    const std::u16string linked = Vexilo::GetLinkedPackageUID(MXFUtils::FirstEssenceContainerData(preface));
    EXPECT_EQ(ids[0], linked);
    EXPECT_EQ(ids[1], linked);
    // This text form has two digits per byte and a separator between bytes: 32 x 3 - 1 = 95
    // characters. It is not interchangeable with the 64 characters of UMIDToText.
    EXPECT_EQ(linked.size(), 32u * 3u - 1u);

    std::int32_t numerator = 0, denominator = 0;
    ASSERT_TRUE(Vexilo::ProbeEditRate(metadata, numerator, denominator));
    EXPECT_EQ(numerator, 25);  // the first track: its timecode runs at 25/1
    EXPECT_EQ(denominator, 1);

    SmallFile sound;
    const auto soundFirst = sound.Build({{DD::audio, 48000, 1}, {DD::picture, 25, 1}, {DD::picture, 30000, 1001}},
                                        {{DD::picture}}, nullptr);
    // The 48000/1 sound track is passed over and the next track, 25/1, is taken; the 30000/1001
    // track after it has no say.
    ASSERT_TRUE(Vexilo::ProbeEditRate(soundFirst, numerator, denominator));
    EXPECT_EQ(numerator, 25);
    EXPECT_FALSE(Vexilo::ProbeEditRate(Vexilo::PartitionMetadataPtr(), numerator, denominator));

    // Tracks are indexed from zero here, so 1 is the sound track with ID 2. The timecode track at
    // index 0 has no source clip to ask.
    const auto* track = MXFUtils::GetPrimaryMaterialPackage(preface)->track(1);
    ASSERT_TRUE(MXFUtils::GetTrackSourcePackageUID(track));
    EXPECT_EQ(*MXFUtils::GetTrackSourcePackageUID(track), MXF::SDK::Types::UMID32(file.sourceUmid.data()));
    // SmallFile gives its one container the body SID 1.
    EXPECT_EQ(MXFUtils::GetFirstBodySID(metadata), 1u);
}

TEST(MetadataQueriesTest, UMIDText)
{
    const Umid umid = MetadataBuilder::MakeUmid(0xa0);
    // The seed 0xa0 puts bytes above 0x9f into the UMID, so the text has to deal with letters as
    // well as digits.
    const std::u16string text = MXFUtils::UMIDToText(MXF::SDK::Types::UMID32(umid.data()));
    EXPECT_EQ(text.size(), 64u);
    // The digits are upper case and follow the byte order of the UMID.
    EXPECT_EQ(text.substr(0, 8), u"060A2B34");
    EXPECT_EQ(text.find(u'.'), std::u16string::npos);
    // Without a material package a fresh UMID is made each time.
    EXPECT_NE(MXFUtils::GetMaterialPackageUMID(Vexilo::PartitionMetadataPtr()),
              MXFUtils::GetMaterialPackageUMID(Vexilo::PartitionMetadataPtr()));
}

TEST(MetadataQueriesTest, RemoveInactiveTimecodeTrack)
{
    SmallFile file;
    // The inactive label is on the sequence alone, because the builder labels each timecode
    // component as active. The removal must therefore go by the sequence. The track sits in the
    // middle so that a wrong choice would show.
    const auto metadata =
        file.Build({{DD::picture}, {DD::timecode12MInactive, 25, 1, true}, {DD::audio}}, {{DD::picture}}, nullptr);
    auto* material = MXFUtils::GetPrimaryMaterialPackage(Structural::findPreface(metadata.get()));
    ASSERT_EQ(material->trackCount(), 3u);
    EXPECT_TRUE(MXFUtils::RemoveInactiveTimecodeTrack(material));
    ASSERT_EQ(material->trackCount(), 2u);
    // The remaining tracks move up but keep their IDs: index 1 now holds the sound track, still
    // with ID 3.
    EXPECT_EQ(*material->track(1)->trackID(), 3u);
    // With no inactive track left the call reports false, so repeating it is harmless.
    EXPECT_FALSE(MXFUtils::RemoveInactiveTimecodeTrack(material));
}

}  // namespace

namespace {

TEST(WriterIdentificationTest, IdentificationNamesTheWriter)
{
    HelpersTest::MetadataBuilder builder;
    // There is no preface, so the set is looked up by its key below. It has one text item besides
    // its InstanceUID, so the call must add the others.
    builder.Add(Keys::identification, [](MXF::SDK::Writer::LocalSetWriter& items) { items.utf16(0x3c01, u"Other"); });
    const auto metadata = builder.Build();
    auto* identification = metadata->find(Keys::identification)[0]->as<Structural::Identification>();
    // Kept in a local because the company name and product UID are compared with it below; the
    // product name and version are checked against the texts passed in.
    const auto writer = MXFUtils::MakeWriterIdentification(u"Host Editor", u"24.1.0 build 7");
    MXFUtils::SetIdentification(identification, writer);
    // A null identification is ignored, so callers may pass on a lookup that found none.
    MXFUtils::SetIdentification(nullptr, writer);
    EXPECT_EQ(identification->companyName()->text(), writer.companyName);
    EXPECT_EQ(identification->productName()->text(), u"Host Editor");
    EXPECT_EQ(identification->versionString()->text(), u"24.1.0 build 7");
    ASSERT_TRUE(identification->productUID());
    EXPECT_EQ(*identification->productUID(), writer.productUID);
}

}  // namespace
