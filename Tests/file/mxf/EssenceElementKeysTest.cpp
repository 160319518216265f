/*
 * Tests how essence element keys are classified as picture or sound, and how SoundElementTracker
 * turns the element numbers in those keys into track indexes counted from 0. The first tests feed
 * it handmade keys. The later ones walk media files with SoundTracksOfFile, which passes the
 * packets through a tracker in file order and counts the results, and compare the counts with
 * reference data or fixed values. The tracker carries state from one key to the next, so the order
 * of the calls matters.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "MXF/SDK/DataIO/FileDataSource.h"
#include "MXF/SDK/GenericContainer/ElementKey.h"
#include "MXF/SDK/KLV/Reader.h"
#include "support/Reference.h"
#include "file/mxf/EssenceElementKeys.h"
#include "support/TestMedia.h"

namespace {

using MXF::SDK::Types::UniversalLabel;
using namespace Vexilo;

// Builds a generic container element key and then overwrites byte 7, the registry version, so that
// a case can vary the version alone.
UniversalLabel ElementKey(std::uint8_t itemType, std::uint8_t count, std::uint8_t type, std::uint8_t number,
                          std::uint8_t version = 0x01)
{
    UniversalLabel key = MXF::SDK::GenericContainer::makeElementKey(itemType, count, type, number);
    key[7] = version;
    return key;
}

// Byte 12, where an element key has its item type, is 0x04 here: neither picture nor sound, so the
// tracker answers -1 for it.
const UniversalLabel kSystemItem{0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01,
                                 0x0d, 0x01, 0x03, 0x01, 0x04, 0x01, 0x01, 0x00};

TEST(EssenceElementKeysTest, ItemTypesOfPictureAndSound)
{
    struct Case {
        UniversalLabel key;
        bool picture;
        bool sound;
    };
    // The two predicates are not symmetric: picture covers the content-package type 0x05 and the
    // compound type 0x18 besides 0x15, while sound is 0x16 alone and leaves out 0x06. The last
    // case has 0x15 in the item type byte but 0x02 instead of 0x01 in byte 11, so the item type by
    // itself must not be enough.
    const Case cases[] = {
        {ElementKey(0x15, 0x01, 0x05, 0x00), true, false},  // GC picture
        {ElementKey(0x05, 0x01, 0x01, 0x00), true, false},  // content-package picture (D-10)
        {ElementKey(0x18, 0x01, 0x01, 0x00), true, false},  // DV compound
        {ElementKey(0x16, 0x08, 0x03, 0x07), false, true},  // GC sound
        {ElementKey(0x06, 0x01, 0x10, 0x00), false, false}, // content-package sound
        {ElementKey(0x17, 0x01, 0x01, 0x00), false, false}, // data
        {ElementKey(0x15, 0x01, 0x05, 0x00, 0x02), true, false},  // another registry version
        {kSystemItem, false, false},
        {UniversalLabel{0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x01, 0x0d, 0x01, 0x03, 0x02, 0x15, 1, 5, 0}, false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toString());
        EXPECT_EQ(IsPictureElementKey(c.key), c.picture);
        EXPECT_EQ(IsSoundElementKey(c.key), c.sound);
    }
    // The cast selects the overload that takes a packet; a null packet is neither picture nor
    // sound.
    EXPECT_FALSE(IsPictureElementKey(static_cast<const MXF::SDK::KLV::Packet*>(nullptr)));
    EXPECT_FALSE(IsSoundElementKey(static_cast<const MXF::SDK::KLV::Packet*>(nullptr)));
    // 99 is a marker: a call that fails must leave the caller's number as it was.
    std::uint32_t number = 99;
    EXPECT_FALSE(GetSoundElementNumber(nullptr, number));
    EXPECT_EQ(number, 99u);
}

TEST(EssenceElementKeysTest, TheKthDistinctSoundNumberOfAContentPackageIsTrackK)
{
    VEXILO_NEEDS_MEDIA();
    const UniversalLabel picture = ElementKey(0x15, 0x01, 0x05, 0x01);
    const auto sound = [](std::uint8_t number) { return ElementKey(0x16, 0x02, 0x01, number); };
    SoundElementTracker tracker;
    // Numbered from 1, two packages with a system item each.
    EXPECT_EQ(tracker.Observe(kSystemItem), -1);
    EXPECT_EQ(tracker.Observe(picture), -1);
    // The track is the position among the distinct sound numbers, not the number itself: number 1
    // is track 0 and number 2 is track 1.
    EXPECT_EQ(tracker.Observe(sound(1)), 0);
    EXPECT_EQ(tracker.Observe(sound(2)), 1);
    EXPECT_EQ(tracker.Observe(kSystemItem), -1);
    EXPECT_EQ(tracker.Observe(picture), -1);
    EXPECT_EQ(tracker.Observe(sound(1)), 0);
    EXPECT_EQ(tracker.Observe(sound(2)), 1);
    // Sound only: a number that comes again opens the next package.
    tracker.Reset();
    EXPECT_EQ(tracker.Observe(sound(1)), 0);
    EXPECT_EQ(tracker.Observe(sound(1)), 0);
    // Number 4 is the second distinct number since the repeated 1, so it becomes track 1; gaps in
    // the numbering do not count. The 1 after it has been seen in this package and starts again at
    // track 0.
    EXPECT_EQ(tracker.Observe(sound(4)), 1);
    EXPECT_EQ(tracker.Observe(sound(1)), 0);
    // Fill between elements belongs to the package.
    tracker.Reset();
    EXPECT_EQ(tracker.Observe(sound(0)), 0);
    EXPECT_EQ(tracker.Observe(UniversalLabel{0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x02, 0x03, 0x01, 0x02, 0x10,
                                             0x01, 0x00, 0x00, 0x00}),
              -1);
    // Had the fill item started a new package, number 1 would be the first one in it and give 0.
    EXPECT_EQ(tracker.Observe(sound(1)), 1);
}

// Walks every KLV of a file and tells, for each sound element key, which
// sound tracks the tracker gave it and how often.
std::map<std::string, std::map<int, int>> SoundTracksOfFile(const std::string& relative)
{
    MXF::SDK::DataIO::File::FileDataSource source(VexiloTest::MediaPath(relative).u16string());
    MXF::SDK::KLV::Reader reader(source);
    // Lets the reader return a last KLV whose value runs past the end of the file, which the
    // expected counts include.
    reader.setTruncatedValuesAllowed(true);
    SoundElementTracker tracker;
    // Outer key is the dotted element key, inner key the track index, and the value counts KLVs.
    // An element that keeps its track throughout the file has exactly one inner entry.
    std::map<std::string, std::map<int, int>> tracks;
    while (auto packet = reader.nextKLV()) {
        // The tracker has to see the other packets too, not just sound, because a system item can
        // separate two content packages.
        const int track = tracker.Observe(packet.get());
        std::uint32_t number = 0;
        if (IsSoundElementKey(packet.get())) {
            EXPECT_TRUE(GetSoundElementNumber(packet.get(), number));
            // The element number is the last byte of the key.
            EXPECT_EQ(number, packet->key()[15]);
            ++tracks[packet->key().toString()][track];
        } else {
            EXPECT_EQ(track, -1);
        }
        // The value is not needed here; skipping the rest of it leads on to the next key.
        packet->value().skipRemaining();
    }
    return tracks;
}

// Sound tracks of the shared media follow the writers' element numbers,
// whether they count from 0 (ffmpeg, bmx) or from 1 (GStreamer): the element
// with the k-th smallest number is track k in every content package.
TEST(EssenceElementKeysTest, SharedMediaSoundElementsMapToTheirTracks)
{
    VEXILO_NEEDS_MEDIA();
    for (const auto& file : VexiloTest::AllMediaFiles()) {
        SCOPED_TRACE(file);
        const auto reference = VexiloTest::LoadReference(file)["container"];
        std::map<std::string, int> expected;  // dotted key -> KLV count
        // Once sorted, the position of a number in this list is the track expected for it.
        std::vector<int> numbers;
        for (const auto& element : reference["essence_elements"]) {
            const std::string item = element["item"].get<std::string>();
            if (item == "GC sound") {
                // A KLV cut by the end of the file is still read, as far as it goes.
                expected[VexiloTest::DottedLabel(element["key"].get<std::string>())] =
                    element["klv_count"].get<int>() + element["truncated_klvs"].get<int>();
                numbers.push_back(element["element_number"]);
            }
            const UniversalLabel key(VexiloTest::DottedLabel(element["key"].get<std::string>()));
            // Content-package pictures and compound items count as pictures as well, in line with
            // the item types 0x05 and 0x18.
            EXPECT_EQ(IsPictureElementKey(key), item == "GC picture" || item == "CP picture" || item == "GC compound");
        }
        std::sort(numbers.begin(), numbers.end());
        const auto tracks = SoundTracksOfFile(file);
        // Equal sizes, together with the lookup of each expected key below, mean that no
        // unexpected sound key turned up.
        ASSERT_EQ(tracks.size(), expected.size());
        for (const auto& [key, count] : expected) {
            SCOPED_TRACE(key);
            const int number = UniversalLabel(key)[15];
            // With numbers {1, 2}, number 2 is at position 1 and so is track 1; with {0, 1},
            // number 1 gets that same track.
            const int track = static_cast<int>(std::find(numbers.begin(), numbers.end(), number) - numbers.begin());
            // A second entry would mean that the element changed tracks somewhere in the file.
            ASSERT_EQ(tracks.at(key).size(), 1u);
            EXPECT_EQ(tracks.at(key).begin()->first, track);
            EXPECT_EQ(tracks.at(key).begin()->second, count);
        }
    }
}

TEST(EssenceElementKeysTest, EightMonoTracksAndGStreamerNumbering)
{
    VEXILO_NEEDS_MEDIA();
    const auto eight = SoundTracksOfFile("audio/pcm24_8_mono_tracks.mxf");
    ASSERT_EQ(eight.size(), 8u);
    for (int k = 0; k < 8; ++k) {
        const std::string key = ElementKey(0x16, 0x08, 0x03, static_cast<std::uint8_t>(k)).toString();
        // Comparing the whole map checks both that all 25 KLVs went to track k and that none went
        // to another track.
        EXPECT_EQ(eight.at(key), (std::map<int, int>{{k, 25}}));
    }
    const auto gst = SoundTracksOfFile("mpeg2/gst_mpeg2_bwf16.mxf");
    // This element is numbered 1 but is the first sound element of its package, hence track 0.
    EXPECT_EQ(gst.at(ElementKey(0x16, 0x01, 0x01, 0x01).toString()), (std::map<int, int>{{0, 25}}));
    const auto alaw = SoundTracksOfFile("audio/gst_alaw_only.mxf");
    EXPECT_EQ(alaw.at(ElementKey(0x16, 0x01, 0x08, 0x01).toString()), (std::map<int, int>{{0, 10}}));
}

}  // namespace
