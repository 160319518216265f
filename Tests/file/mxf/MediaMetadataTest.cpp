/*
 * Runs the metadata queries on real media files and compares the answers with reference documents
 * or with fixed numbers. The first test goes over the whole media list: it derives the expected
 * essence class from the reference's element list, then uses the container's class to decide how
 * many sound tracks the lookup should find. The other tests pin down single files with eight mono
 * tracks, a drop-frame timecode or sound alone. MediaFile supplies both the metadata and the
 * preface, and the queries start from one or the other.
 */
#include <gtest/gtest.h>

#include <set>

#include "MXF/SDK/DataIO/FileDataSource.h"
#include "MXF/SDK/MXFIO/Reader.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "support/Reference.h"
#include "file/mxf/MXFHelpers.h"
#include "file/mxf/MXFUtility.h"
#include "file/mxf/OperationalPattern.h"
#include "support/core/MediaFile.h"
#include "support/TestMedia.h"

namespace {

namespace Structural = MXF::SDK::Metadata::Structural;

using VexiloTest::MediaFile;

// Holds no state: each test opens the files it needs, so the tests do not depend on their order.
class MediaMetadataTest : public ::testing::Test {};

// Over every shared media file: the pattern kind, the essence class, the sound
// tracks and the timecode agree with what the reference's byte-level walk saw.
TEST_F(MediaMetadataTest, QueriesAgreeWithTheReference)
{
    VEXILO_NEEDS_MEDIA();
    for (const auto& file : VexiloTest::AllMediaFiles()) {
        SCOPED_TRACE(file);
        const auto reference = VexiloTest::LoadReference(file)["container"];
        MediaFile media(VexiloTest::MediaPath(file));
        ASSERT_TRUE(media.Metadata());
        const Structural::Preface* preface = media.Preface();
        ASSERT_TRUE(preface);

        const std::string opText = reference["operational_pattern"]["text"];
        ASSERT_TRUE(preface->operationalPattern());
        // Searching backwards from position 0 can match at the start only, so this is a prefix
        // test: text that begins with "OP-Atom" expects 1, other text expects 2.
        EXPECT_EQ(Vexilo::GetOperationalPatternKind(*preface->operationalPattern()),
                  opText.rfind("OP-Atom", 0) == 0 ? 1u : 2u);

        bool picture = false;
        // A set, because a number that the reference lists twice is still one element: 1, 1, 2
        // counts as two.
        std::set<int> soundNumbers;
        for (const auto& element : reference["essence_elements"]) {
            const std::string item = element["item"];
            // A compound element counts as picture and adds no sound number, so a file with
            // nothing else is expected to be picture only.
            picture = picture || item == "GC picture" || item == "CP picture" || item == "GC compound";
            if (item == "GC sound" || item == "CP sound")
                soundNumbers.insert(element["element_number"].get<int>());
        }
        const bool sound = !soundNumbers.empty();
        // Zero covers both remaining cases, picture together with sound and neither of them.
        const std::int32_t expectedClass =
            picture && !sound ? Vexilo::kEssencePictureOnly : (sound && !picture ? Vexilo::kEssenceSoundOnly : 0);
        EXPECT_EQ(MXFUtils::ClassifyEssence(media.Metadata()), expectedClass);
        const auto* container = MXFUtils::FirstEssenceContainerData(preface);
        ASSERT_TRUE(container);
        EXPECT_EQ(Vexilo::ClassifyEssenceContainer(container), expectedClass);

        // One sound track per sound element of a content package (the D-10
        // element carries all its channels in one track).
        const std::int32_t kind = Vexilo::ClassifyEssenceContainer(container);
        // The index counts from zero and the lookup gives null past the last match, so the loop
        // ends with the count: with two tracks, 0 and 1 succeed, 2 fails and the result is 2.
        std::uint32_t soundTracks = 0;
        while (Vexilo::FindEssenceTrack(soundTracks, container, kind))
            ++soundTracks;
        // The expected count depends on the class: a mixed container has a track per distinct
        // element number, a sound-only one has a single track, and a picture-only one must fail at
        // index 0.
        if (kind == Vexilo::kEssenceMixed)
            EXPECT_EQ(soundTracks, soundNumbers.size());
        else if (kind == Vexilo::kEssenceSoundOnly)
            EXPECT_EQ(soundTracks, 1u);
        else
            EXPECT_EQ(soundTracks, 0u);

        const auto& timecodes = reference["timecode_components"];
        MXF::SDK::Types::Rational rate;
        const Structural::TimecodeComponent* timecode = MXFUtils::FindTimecodeComponent(media.Metadata(), &rate);
        // The reference decides which branch runs, so a component found where none was listed
        // fails, just as a missed one does.
        if (timecodes.empty()) {
            EXPECT_EQ(timecode, nullptr);
        } else {
            ASSERT_TRUE(timecode);
            // Compared with the first listed component, so the query must pick the same one when a
            // file has several.
            EXPECT_EQ(*timecode->startTimecode(), timecodes[0]["start_timecode_frames"].get<std::int64_t>());
            EXPECT_EQ(*timecode->roundedTimecodeBase(), timecodes[0]["rounded_timecode_base"].get<int>());
            EXPECT_EQ(*timecode->dropFrame(), timecodes[0]["drop_frame"].get<bool>());
            EXPECT_TRUE(rate.isValid());
        }

        // The container's package is the one the material package plays.
        const auto ids = Vexilo::GetSourceClipIDs(preface);
        // With no identifiers the loop below would pass without checking anything.
        EXPECT_FALSE(ids.empty());
        const std::u16string linked = Vexilo::GetLinkedPackageUID(container);
        for (const auto& id : ids)
            EXPECT_EQ(id, linked);
    }
}

TEST_F(MediaMetadataTest, EightMonoTracksOfOneMultipleDescriptor)
{
    VEXILO_NEEDS_MEDIA();
    MediaFile media(VexiloTest::MediaPath("audio/pcm24_8_mono_tracks.mxf"));
    // The rates of the descriptors add up: 8 x 48000 x 24 = 9216000 bit/s.
    EXPECT_EQ(MXFUtils::GetAudioBitRate(media.Metadata()), 8u * 48000u * 24u);
    const auto* container = MXFUtils::FirstEssenceContainerData(media.Preface());
    // Collects the track each descriptor is linked to. It reaches eight entries only if no two
    // indexes lead to the same descriptor.
    std::set<std::uint32_t> linked;
    for (std::uint32_t i = 0; i < 8; ++i) {
        const Structural::TimelineTrack* track = Vexilo::FindEssenceTrack(i, container, Vexilo::kEssenceMixed);
        ASSERT_TRUE(track);
        // False asks for the descriptor linked to this track ID; MetadataQueriesTest shows that
        // true takes the first sound descriptor whatever the ID.
        const auto* descriptor = Vexilo::FindSoundEssenceDescriptor(container, *track->trackID(), false);
        ASSERT_TRUE(descriptor);
        linked.insert(*descriptor->linkedTrackID());
    }
    EXPECT_EQ(linked.size(), 8u);
    // Indexes 0 to 7 are used up, so 8 is the first that must fail.
    EXPECT_EQ(Vexilo::FindEssenceTrack(8, container, Vexilo::kEssenceMixed), nullptr);
    std::int32_t numerator = 0, denominator = 0;
    ASSERT_TRUE(Vexilo::ProbeEditRate(media.Metadata(), numerator, denominator));
    EXPECT_EQ(numerator, 25);
    EXPECT_EQ(denominator, 1);
}

TEST_F(MediaMetadataTest, RatesAndAudioOfSoundOnlyAndDropFrameFiles)
{
    VEXILO_NEEDS_MEDIA();
    {
        MediaFile media(VexiloTest::MediaPath("mpeg2/mpeg2_2997_dropframe_tc.mxf"));
        std::int32_t numerator = 0, denominator = 0;
        ASSERT_TRUE(Vexilo::ProbeEditRate(media.Metadata(), numerator, denominator));
        EXPECT_EQ(numerator, 30000);
        // The exact ratio is required, about 29.97 per second; a rate rounded to 30/1 would fail
        // here.
        EXPECT_EQ(denominator, 1001);
        MXF::SDK::Types::Rational rate;
        const auto* timecode = MXFUtils::FindTimecodeComponent(media.Metadata(), &rate);
        ASSERT_TRUE(timecode);
        EXPECT_TRUE(*timecode->dropFrame());
        // Rational values are compared whole, so the rate handed out with the component must be as
        // exact as the probed one.
        EXPECT_EQ(rate, MXF::SDK::Types::Rational(30000, 1001));
    }
    {
        MediaFile media(VexiloTest::MediaPath("audio/pcm24_opatom.mxf"));
        EXPECT_EQ(MXFUtils::ClassifyEssence(media.Metadata()), Vexilo::kEssenceSoundOnly);
        EXPECT_EQ(MXFUtils::GetAudioBitRate(media.Metadata()), 48000u * 24u);
        const auto* source = MXFUtils::GetPrimarySourcePackage(media.Preface());
        // The lookup by kind gives no track even though the file was just classified as sound
        // only, so a null here does not mean that the file lacks sound.
        EXPECT_EQ(MXFUtils::FindTrackOfKind(source, Vexilo::kEssenceSoundOnly), nullptr);
        const MXF::SDK::Types::Rational* rate = nullptr;
        // Both results are pointers so that null can mean "none"; each is checked before it is
        // read.
        const std::int64_t* start = MXFUtils::GetSourceClipStartPosition(media.Metadata(), &rate);
        ASSERT_TRUE(start);
        EXPECT_EQ(*start, 0);
        ASSERT_TRUE(rate);
        EXPECT_EQ(*rate, MXF::SDK::Types::Rational(48000, 1));
    }
}

}  // namespace
