/*
 * Builds small MXF files in memory from a FixtureSpec and reads them back, to check that header
 * metadata and essence agree. One test walks the KLVs with a SoundElementTracker and then looks up
 * the same tracks through the metadata, with the track number as the link between the two. The
 * other checks what ReadPartitionMetadata keeps when the header holds additional sets and has no
 * timecode track. Reader2 works on the memory source, which in turn points into the fixture's
 * bytes, so the fixture must stay alive as long as they do.
 */
#include <gtest/gtest.h>

#include <map>

#include "MXF/SDK/DataIO/MemoryDataSource.h"
#include "MXF/SDK/GenericContainer/ElementKey.h"
#include "MXF/SDK/KLV/Reader.h"
#include "MXF/SDK/MXFIO/Reader.h"
#include "MXF/SDK/Metadata/Structural/Structural.h"
#include "file/mxf/EssenceElementKeys.h"
#include "file/mxf/MXFHelpers.h"
#include "file/mxf/MXFUtility.h"
#include "fixtures/FixtureLayout.h"

namespace {

using namespace VexiloFixtures;
namespace Structural = MXF::SDK::Metadata::Structural;
using DictionaryHandle = MXF::SDK::Templates::SharedPtr<MXF::SDK::MetaMetadata::Dictionary>;

// Six edit units of synthetic picture plus the given number of sound tracks, each with one channel
// of 24 bits. The first number is a parameter because writers start at 0 or at 1.
FixtureSpec SoundSpec(std::uint8_t firstNumber, std::size_t tracks)
{
    FixtureSpec spec;
    spec.editUnits = 6;
    spec.picture = PictureKind::Synthetic;
    spec.syntheticFrameSize = 200;
    spec.sound.assign(tracks, SoundTrack{1, 24});
    spec.firstSoundElementNumber = firstNumber;
    return spec;
}

// The k-th sound track of the header metadata is the element the tracker calls
// track k, whether the writer numbers its elements from 0 or from 1, and the
// header metadata has as many sound tracks as a content package has elements.
TEST(FixtureFilesTest, SoundElementsOfEitherNumberingMapToTheTracksInOrder)
{
    for (std::uint8_t first : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(first));
        const Fixture fixture = BuildFixture(SoundSpec(first, 3));
        MXF::SDK::DataIO::Memory::MemoryDataSource source(fixture.bytes.data(), fixture.bytes.size());

        std::map<std::uint32_t, int> trackOfNumber;  // element track number -> tracker's track
        Vexilo::SoundElementTracker tracker;
        MXF::SDK::KLV::Reader klv(source);
        while (auto packet = klv.nextKLV()) {
            const int track = tracker.Observe(packet.get());
            if (track >= 0) {
                const auto& key = packet->key();
                const std::uint32_t number = MXF::SDK::GenericContainer::readElementKey(key).trackNumber;
                // emplace keeps the entry from the first content package, so the check below
                // compares later packages with it: a number that moved to another track would
                // fail.
                const auto [at, inserted] = trackOfNumber.emplace(number, track);
                EXPECT_EQ(at->second, track);
            }
            packet->value().skipRemaining();
        }
        // Three distinct track numbers over the whole file: the elements of later packages reuse
        // those of the first.
        ASSERT_EQ(trackOfNumber.size(), 3u);

        MXF::SDK::MXFIO::Reader2 reader(source, DictionaryHandle());
        const auto metadata = Vexilo::ReadPartitionMetadata(reader.headerPartition(), reader);
        const auto* container = MXFUtils::FirstEssenceContainerData(Structural::findPreface(metadata.get()));
        ASSERT_TRUE(container);
        for (std::uint32_t k = 0; k < 3; ++k) {
            const Structural::TimelineTrack* track = Vexilo::FindEssenceTrack(k, container, Vexilo::kEssenceMixed);
            ASSERT_TRUE(track);
            ASSERT_TRUE(track->trackNumber());
            // The metadata track number is the key into the map filled from the essence. With
            // numbering from 1, track 0 has the element numbered 1, and the tracker must have
            // called that one 0 too.
            EXPECT_EQ(trackOfNumber.at(*track->trackNumber()), static_cast<int>(k));
        }
        // Indexes count from 0, so 3 is one past the last sound track and yields null instead of
        // some other track.
        EXPECT_EQ(Vexilo::FindEssenceTrack(3, container, Vexilo::kEssenceMixed), nullptr);
        // The rate is the sum over the tracks: 3 mono tracks of 48000 samples at 24 bits make
        // 3456000 bits per second.
        EXPECT_EQ(MXFUtils::GetAudioBitRate(metadata), 3u * 48000u * 24u);
    }
}

// A file without a timecode track, whose header metadata also carries a dark
// set and the cameras' private set.
TEST(FixtureFilesTest, NoTimecodeTrackAndExtraSets)
{
    FixtureSpec spec = SoundSpec(0, 1);
    spec.timecodeTrack = false;
    const Key privateSet{0x06, 0x0e, 0x2b, 0x34, 0x02, 0x53, 0x01, 0x05, 0x0e, 0x09, 0x06, 0x07, 0x01, 0x01, 0x01, 0x03};
    const Key darkSet{0x06, 0x0e, 0x2b, 0x34, 0x02, 0x53, 0x01, 0x01, 0x0d, 0x01, 0x01, 0x01, 0x01, 0x01, 0x7e, 0x00};
    // The value is one local set item: a two-byte tag, the length 0x0010 and sixteen bytes. Those
    // of the dark set below begin with 9 instead of 1, so the two sets do not carry the same
    // value.
    spec.extraSets.push_back({privateSet, {0x3c, 0x0a, 0x00, 0x10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}});
    spec.extraSets.push_back({darkSet, {0x3c, 0x0a, 0x00, 0x10, 9, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}});
    const Fixture fixture = BuildFixture(spec);
    MXF::SDK::DataIO::Memory::MemoryDataSource source(fixture.bytes.data(), fixture.bytes.size());
    MXF::SDK::MXFIO::Reader2 reader(source, DictionaryHandle());
    const auto metadata = Vexilo::ReadPartitionMetadata(reader.headerPartition(), reader);
    ASSERT_TRUE(metadata);
    // 7/7 serves as a marker: when no timecode component is found, the caller's rate must stay
    // untouched, not be set to a default.
    MXF::SDK::Types::Rational rate(7, 7);
    EXPECT_EQ(MXFUtils::FindTimecodeComponent(metadata, &rate), nullptr);
    EXPECT_EQ(rate, MXF::SDK::Types::Rational(7, 7));
    EXPECT_EQ(metadata->find(Structural::StructuralMetadataKeys::privateCameraSet).size(), 1u);
    // Unlike the camera set, the dark set cannot be found by its key in the metadata that was
    // read.
    EXPECT_TRUE(metadata->find(darkSet).empty());

    // The same partition is read again with false as the last argument, which leaves out the
    // private camera set.
    const auto filtered = Vexilo::ReadPartitionMetadata(reader.headerPartition(), reader, false);
    ASSERT_TRUE(filtered);
    EXPECT_TRUE(filtered->find(Structural::StructuralMetadataKeys::privateCameraSet).empty());
    // A difference of exactly one shows that leaving out the camera set cost no other set.
    EXPECT_EQ(filtered->size() + 1, metadata->size());
}

}  // namespace
