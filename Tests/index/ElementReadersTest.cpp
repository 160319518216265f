/*
 * Checks that the clip-wrapped element readers find picture and sound elements by calculation in a
 * growing file that has no index table. UnfinishedIntraFile describes such a file, and
 * OpenedFixture writes it, opens it and keeps the layout the writer reported. The tests then
 * compare the key offset of each packet read with the offset in that layout. The readers share the
 * fixture's Reader2, so the fixture has to outlive them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "MXF/SDK/DataIO/FileDataSource.h"
#include "fixtures/FixtureLayout.h"
#include "fixtures/FixturePresets.h"
#include "index/ElementReadersClipWrapped.h"
#include "support/TestMedia.h"

namespace {

using namespace Vexilo;
using VexiloFixtures::FixtureSpec;

// A fixture file without a footer, opened with the library's reader.
struct OpenedFixture {
    // Members are destroyed in reverse order, so the reader goes before the source it reads from,
    // and the source closes the file before the directory is removed. Keep this order.
    VexiloTest::TempDir dir;
    FixtureSpec spec;
    VexiloFixtures::FixtureLayout layout;
    std::unique_ptr<MXF::SDK::DataIO::File::FileDataSource> source;
    std::shared_ptr<MXF::SDK::MXFIO::Reader2> reader;

    explicit OpenedFixture(const FixtureSpec& s) : spec(s)
    {
        const auto path = dir / "unfinished.mxf";
        layout = VexiloFixtures::WriteFixture(path, spec);
        source = std::make_unique<MXF::SDK::DataIO::File::FileDataSource>(path.string());
        reader = std::make_shared<MXF::SDK::MXFIO::Reader2>(*source, MXF::SDK::Templates::SharedPtr<MXF::SDK::MetaMetadata::Dictionary>());
    }

    // Key offsets of a track's elements, by edit unit.
    std::vector<std::uint64_t> ElementOffsets(char kind, std::size_t ordinal) const
    {
        // The ordinal counts from 0 among tracks of one kind. seen moves on only when the kind
        // matches, so ('A', 1) passes over the first sound track and takes the second, wherever
        // the picture stands. With no match the number stays 0.
        std::uint32_t trackNumber = 0;
        std::size_t seen = 0;
        for (const auto& track : layout.tracks)
            if (track.kind == kind && seen++ == ordinal)
                trackNumber = track.trackNumber;
        std::vector<std::uint64_t> offsets;
        for (const auto& element : layout.elements)
            if (element.trackNumber == trackNumber)
                offsets.push_back(element.keyOffset);
        return offsets;
    }
};

FixtureSpec UnfinishedIntraFile(bool essenceInHeader, std::uint8_t firstSoundNumber, bool soundFirst = false,
                                std::uint32_t firstExtra = 0)
{
    FixtureSpec spec;
    spec.picture = VexiloFixtures::PictureKind::Mpeg2Intra;  // one constant frame size
    spec.sound = {{2, 24}, {1, 16}};
    spec.firstSoundElementNumber = firstSoundNumber;
    spec.editUnits = 12;
    // Without an index the place of an edit unit has to be worked out from element sizes, which
    // works because the frame size is constant.
    spec.index = VexiloFixtures::IndexKind::None;
    spec.essenceInHeader = essenceInHeader;
    spec.soundBeforePicture = soundFirst;
    spec.firstPictureExtra = firstExtra;
    // Applied last, to the completed spec.
    return VexiloFixtures::Growing(spec);
}

TEST(ElementReadersTest, ClipWrappedReadersFindEveryElementByItsLayout)
{
    // Essence after the header metadata or in a body partition; sound elements
    // numbered from 0 (ffmpeg, bmx) or from 1 (GStreamer).
    // Sound may also come before the picture in each content package.
    for (const bool inHeader : {true, false}) {
        for (const std::uint8_t firstNumber : {0, 1}) {
          for (const bool soundFirst : {false, true}) {
           // Some writers make the first edit unit 512 bytes longer than the others.
           for (const std::uint32_t extra : {0u, 512u}) {
            SCOPED_TRACE(testing::Message() << "in header " << inHeader << ", first sound number " << int(firstNumber)
                                            << ", sound first " << soundFirst << ", first unit longer by " << extra);
            // Made anew for each of the 16 combinations, each in a directory of its own.
            OpenedFixture file(UnfinishedIntraFile(inHeader, firstNumber, soundFirst, extra));
            const std::vector<std::uint64_t> pictures = file.ElementOffsets('V', 0);
            // Fatal, because the offsets are indexed up to 11 below.
            ASSERT_EQ(pictures.size(), 12u);

            CustomClipWrappedVideoElementReader video(file.reader, file.spec.bodySID);
            ASSERT_TRUE(video.HasLayout());
            // Measured between the second and third edit units, as the first may be 512 bytes
            // longer and would give the wrong size.
            EXPECT_EQ(video.EditUnitSize(), pictures[2] - pictures[1]);
            EXPECT_EQ(video.HasLongerFirstEditUnit(), extra != 0);
            // Jumps forward, to the last edit unit and back again, so a place can't come from
            // simply reading on. Edit unit 0 is the one in front of the possible 512 extra bytes.
            for (std::uint64_t unit : {0u, 5u, 11u, 3u}) {
                ASSERT_TRUE(video.seek(unit));
                ElementRecord record;
                ASSERT_TRUE(video.nextEditUnit(0, record)) << unit;
                EXPECT_EQ(record.packet->keyAbsoluteOffset(), pictures[unit]) << unit;
                EXPECT_EQ(video.Position(), unit + 1);
            }
            // Past the essence there is nothing, and no exception.
            video.seek(12);
            ElementRecord none;
            EXPECT_FALSE(video.nextEditUnit(0, none));
            EXPECT_FALSE(none.packet);

            CustomClipWrappedAudioElementReader audio(file.reader, file.spec.bodySID);
            for (std::uint32_t track : {0u, 1u}) {
                const std::vector<std::uint64_t> sounds = file.ElementOffsets('A', track);
                // The number is the track's place among the sound tracks, from 0, whether the file
                // numbers its sound elements from 0 or from 1.
                audio.SetElementNumber(track);
                // The same reader serves both tracks and stands at the end after the first, so it
                // has to go back to the start.
                audio.seek(0);
                for (std::uint64_t unit = 0; unit < sounds.size(); ++unit) {
                    ElementRecord record;
                    ASSERT_TRUE(audio.nextEditUnit(0, record)) << track << "/" << unit;
                    EXPECT_EQ(record.packet->keyAbsoluteOffset(), sounds[unit]) << track << "/" << unit;
                }
            }
           }
          }
        }
    }
}

TEST(ElementReadersTest, ClipWrappedReaderWithoutEssenceGivesEmptyRecords)
{
    // The header holds no essence and the body SID of the essence is not known.
    OpenedFixture file(UnfinishedIntraFile(false, 0));
    // Body SID 0 stands for a container that is not known, although the file does hold essence in
    // a body partition.
    CustomClipWrappedVideoElementReader video(file.reader, 0);
    EXPECT_FALSE(video.HasLayout());
    ElementRecord record;
    EXPECT_FALSE(video.nextEditUnit(0, record));
    EXPECT_FALSE(record.packet);
    CustomClipWrappedAudioElementReader audio(file.reader, 0);
    EXPECT_FALSE(audio.nextEditUnit(0, record));
    // A read that finds nothing still moves on by one edit unit, from 0 to 1.
    EXPECT_EQ(audio.Position(), 1u);
}

}  // namespace
