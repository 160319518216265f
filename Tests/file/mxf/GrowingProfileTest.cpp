#include <gtest/gtest.h>

#include <memory>

#include "MXF/SDK/Essence/ClipWrappedElementReader.h"
#include "MXF/SDK/MXFIO/Reader.h"
#include "fixtures/FixtureLayout.h"
#include "fixtures/FixturePresets.h"
#include "file/mxf/CustomFileDataSource.h"
#include "file/mxf/GrowingProfile.h"
#include "support/Files.h"
#include "support/TestMedia.h"

using namespace VexiloFixtures;
using VexiloTest::WritePrefix;

// A clip-wrapped sound file on disk that grows between reads: with the growing profile
// the element reader reaches every edit unit the file holds by now, including the
// partial one at the end, and nothing beyond it.
TEST(GrowingProfile, ClipWrappedReaderFollowsTheFileOnDisk)
{
    FixtureSpec s;
    s.pattern = Pattern::OPAtom;
    s.wrapping = Wrapping::Clip;
    s.picture = PictureKind::None;
    s.sound = {SoundTrack{2, 24}};
    s.editUnits = 10;
    s.index = IndexKind::None;
    const Fixture full = BuildFixture(Growing(s));
    const WrittenElement clip = full.layout.elements.at(0);
    const std::uint64_t unit = 1920 * 6;  // samples per 25 fps edit unit, two 24-bit channels

    VexiloTest::TempDir dir;
    const auto path = dir / "recording.mxf";
    WritePrefix(path, full.bytes, clip.valueOffset + 2 * unit);

    MXFUtils::CustomFileDataSource source(path.u16string(), 65536);
    MXF::SDK::MXFIO::Reader2 reader(source, {});
    MXF::SDK::MXFIO::EssenceTrack track;
    track.kind = MXF::SDK::MXFIO::EssenceTrack::Kind::Sound;
    track.bodySID = 1;
    track.editRate = {25, 1};
    track.sampleRate = {48000, 1};
    track.blockAlign = 6;
    MXF::SDK::MXFIO::ClipWrappedElementReader clipReader(reader, track, nullptr,
                                                         std::make_shared<Vexilo::GrowingProfile>());
    EXPECT_TRUE(clipReader.seek(1));
    EXPECT_FALSE(clipReader.seek(2));

    WritePrefix(path, full.bytes, clip.valueOffset + 7 * unit + 10);  // the recorder got further
    EXPECT_TRUE(clipReader.seek(7));
    MXF::SDK::MXFIO::ElementRecord record;
    ASSERT_TRUE(clipReader.nextEditUnit(0, record));
    EXPECT_EQ(record.packet->length(), 10u);
    EXPECT_FALSE(clipReader.seek(8));
}
