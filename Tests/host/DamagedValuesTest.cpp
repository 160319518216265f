// File information on fixture files whose header metadata holds values no real
// file has: each is refused as a damaged file (answer 2), never taken for a clip
// and never left to the host's alert for exceptions that escape a plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "commands/InfoCommand.h"
#include "InitialisedHostTest.h"
#include "Tolvar/Alert.h"
#include "fixtures/FixtureLayout.h"
#include "hostsdk/ResultCodes.h"
#include "support/TestMedia.h"

namespace {

using VexiloFixtures::FixtureSpec;
using Bytes = std::vector<std::uint8_t>;

// A local-set item: its tag, its length and its value as the writer put them.
Bytes Item(std::uint16_t tag, const Bytes& value)
{
    Bytes item = {std::uint8_t(tag >> 8), std::uint8_t(tag), std::uint8_t(value.size() >> 8),
                  std::uint8_t(value.size())};
    item.insert(item.end(), value.begin(), value.end());
    return item;
}

Bytes BE32(std::uint32_t v) { return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)}; }

Bytes Rational(std::uint32_t numerator, std::uint32_t denominator)
{
    Bytes r = BE32(numerator);
    const Bytes d = BE32(denominator);
    r.insert(r.end(), d.begin(), d.end());
    return r;
}

// Replaces every occurrence of FROM (which must be as long as TO); answers how many.
std::size_t Replace(Bytes& bytes, const Bytes& from, const Bytes& to)
{
    std::size_t count = 0;
    for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), from.begin(), from.end())) != bytes.end();
         at += static_cast<std::ptrdiff_t>(from.size())) {
        std::copy(to.begin(), to.end(), at);
        ++count;
    }
    return count;
}

// A tag no dictionary knows, for an item the file is to go without.
constexpr std::uint16_t kUnknownTag = 0xff7e;

class DamagedValues : public InitialisedHostTest {
protected:
    void SetUp() override
    {
        InitialisedHostTest::SetUp();
        Tolvar::ClearShownAlerts();
    }

    // Runs the file-information request on the bytes; answers its answer (or the
    // open's, when the open refuses the file already).
    std::int32_t Answer(const Bytes& bytes, const std::string& name)
    {
        const auto path = mDir / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        mRun = VexiloHost::RunFileInfo(*mHost, path.string());
        return mRun.opened ? mRun.report.answer : mRun.openAnswer;
    }

    VexiloTest::TempDir mDir;
    VexiloHost::FileInfoRun mRun;
};

FixtureSpec Picture()
{
    FixtureSpec spec;
    spec.sound = {{2, 24}};
    return spec;
}

}  // namespace

// A display aspect ratio over a picture without width has no pixel aspect.
TEST_F(DamagedValues, AspectRatioWithoutWidthIsADamagedFile)
{
    Bytes bytes = VexiloFixtures::BuildFixture(Picture()).bytes;
    ASSERT_EQ(Replace(bytes, Item(0x3203, BE32(32)), Item(kUnknownTag, BE32(32))), 1u);  // StoredWidth
    ASSERT_EQ(Replace(bytes, Item(0x3209, BE32(32)), Item(kUnknownTag, BE32(32))), 1u);  // DisplayWidth
    ASSERT_EQ(Replace(bytes, Item(0x320e, Rational(1, 1)), Item(0x320e, Rational(16, 9))), 1u);
    EXPECT_EQ(Answer(bytes, "no_width.mxf"), hostsdk::kResultBadFile);
    EXPECT_TRUE(Tolvar::ShownAlerts().empty());
}

namespace {

// A sound descriptor item and the value it is given.
struct SoundCase {
    const char* name;
    std::uint16_t tag;
    Bytes value;
    bool accepted;
};

void PrintTo(const SoundCase& c, std::ostream* out) { *out << c.name; }

class DamagedSound : public DamagedValues, public ::testing::WithParamInterface<SoundCase> {};

}  // namespace

// Channel counts, sampling rates and sample widths no real file has refuse the
// sound descriptor as damaged: the clip is shown without its audio instead of
// with a channel map and sample blocks sized from them. A rare but real rate
// stays accepted.
TEST_P(DamagedSound, SoundDescriptorValuesOutsideWhatFilesHold)
{
    const SoundCase& c = GetParam();
    Bytes bytes = VexiloFixtures::BuildFixture(Picture()).bytes;
    const Bytes original = c.tag == 0x3d03 ? Rational(48000, 1) : c.tag == 0x3d07 ? BE32(2) : BE32(24);
    ASSERT_EQ(Replace(bytes, Item(c.tag, original), Item(c.tag, c.value)), 1u);
    EXPECT_EQ(Answer(bytes, std::string(c.name) + ".mxf"), hostsdk::kResultSuccess);
    EXPECT_TRUE(mRun.report.hasVideo);
    EXPECT_EQ(mRun.report.hasAudio, c.accepted);
    if (c.accepted) {
        EXPECT_EQ(mRun.report.audioSampleRate, 7872.0f);
        EXPECT_EQ(mRun.report.audioChannels, 2u);
    } else {
        EXPECT_EQ(mRun.report.audioChannels, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, DamagedSound,
    ::testing::Values(SoundCase{"Channels30000", 0x3d07, BE32(30000), false},
                      SoundCase{"Channels2To28", 0x3d07, BE32(1u << 28), false},
                      SoundCase{"Channels65", 0x3d07, BE32(65), false},
                      SoundCase{"RateOfInt32Max", 0x3d03, Rational(0x7fffffff, 1), false},
                      SoundCase{"RateAbove768kHz", 0x3d03, Rational(768001, 1), false},
                      SoundCase{"RateBelow1Hz", 0x3d03, Rational(1, 2), false},
                      SoundCase{"NegativeRate", 0x3d03, Rational(0xffff4480, 1), false},
                      SoundCase{"Bits0", 0x3d01, BE32(0), false},
                      SoundCase{"Bits33", 0x3d01, BE32(33), false},
                      SoundCase{"Rate7872Hz", 0x3d03, Rational(7872, 1), true}),
    [](const auto& info) { return std::string(info.param.name); });

// Sample blocks are sized from the clip's channels in 64 bits; a clip whose
// block would not fit in 256 MiB is no real clip (43 tracks of 64 channels).
TEST_F(DamagedValues, SoundBlockBeyond256MiBIsADamagedFile)
{
    FixtureSpec spec = Picture();
    spec.editUnits = 2;
    spec.sound.assign(43, VexiloFixtures::SoundTrack{1, 24});
    Bytes bytes = VexiloFixtures::BuildFixture(spec).bytes;
    ASSERT_EQ(Replace(bytes, Item(0x3d07, BE32(1)), Item(0x3d07, BE32(64))), 43u);
    EXPECT_EQ(Answer(bytes, "many_channels.mxf"), hostsdk::kResultBadFile);
}

namespace {

// Every eight-byte duration item (track sequences and components, descriptors'
// ContainerDuration) of value FROM gets value TO.
std::size_t PatchDurations(Bytes& bytes, std::uint64_t from, std::uint64_t to)
{
    auto be64 = [](std::uint64_t v) {
        Bytes b(8);
        for (int i = 0; i < 8; ++i)
            b[i] = std::uint8_t(v >> (56 - 8 * i));
        return b;
    };
    return Replace(bytes, Item(0x0202, be64(from)), Item(0x0202, be64(to))) +
           Replace(bytes, Item(0x3002, be64(from)), Item(0x3002, be64(to)));
}

Bytes ReadMedia(const std::string& name)
{
    std::ifstream in(VexiloTest::MediaPath(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Durations the header metadata declares are bounded by the essence there is:
// a D-10 file of 25 frames that declares 2^32 - 1 reports its 25 frames, and its
// sound no more samples than those frames carry.
TEST_F(DamagedValues, DeclaredDurationsBeyondTheEssenceAreBounded)
{
    Bytes bytes = ReadMedia("d10/d10_imx30_625.mxf");
    ASSERT_GT(PatchDurations(bytes, 25, 0xffffffffu), 0u);
    EXPECT_EQ(Answer(bytes, "d10_declares_2_32.mxf"), hostsdk::kResultSuccess);
    EXPECT_EQ(mRun.report.durationFrames, 25);
    EXPECT_EQ(mRun.report.audioSamples, 25 * 1920);

    // Long GOP: the index bounds the frames; the sound follows them.
    bytes = VexiloFixtures::BuildFixture(Picture()).bytes;
    ASSERT_GT(PatchDurations(bytes, 25, 0xffffffffu), 0u);
    EXPECT_EQ(Answer(bytes, "long_gop_declares_2_32.mxf"), hostsdk::kResultSuccess);
    EXPECT_EQ(mRun.report.durationFrames, 25);
    EXPECT_EQ(mRun.report.audioSamples, 25 * 1920);
}

// A picture without height (StoredHeight and DisplayHeight missing) has no
// size and no pixel aspect; an aspect ratio of 2^31 - 1 gives a pixel aspect
// no picture has and no record field holds.
TEST_F(DamagedValues, PictureSizeMissingOrAspectOutOfRangeIsADamagedFile)
{
    Bytes bytes = VexiloFixtures::BuildFixture(Picture()).bytes;
    ASSERT_EQ(Replace(bytes, Item(0x3202, BE32(32)), Item(kUnknownTag, BE32(32))), 1u);
    ASSERT_EQ(Replace(bytes, Item(0x3208, BE32(32)), Item(kUnknownTag, BE32(32))), 1u);
    EXPECT_EQ(Answer(bytes, "no_height.mxf"), hostsdk::kResultBadFile);

    bytes = VexiloFixtures::BuildFixture(Picture()).bytes;
    ASSERT_EQ(Replace(bytes, Item(0x320e, Rational(1, 1)), Item(0x320e, Rational(0x7fffffff, 1))), 1u);
    EXPECT_EQ(Answer(bytes, "aspect_2_31.mxf"), hostsdk::kResultBadFile);
    EXPECT_TRUE(Tolvar::ShownAlerts().empty());
}

// Sound wrapped as one clip KLV, in a file cut before that KLV: no sample is
// there, whatever the header metadata declares.
TEST_F(DamagedValues, ClipWrappedSoundCutBeforeItsEssenceHasNoSamples)
{
    FixtureSpec spec;
    spec.pattern = VexiloFixtures::Pattern::OPAtom;
    spec.picture = VexiloFixtures::PictureKind::None;
    spec.sound = {{1, 16}};
    spec.wrapping = VexiloFixtures::Wrapping::Clip;
    spec.editRateNumerator = 48000;
    spec.editUnits = 480;
    spec.index = VexiloFixtures::IndexKind::CBE;
    const VexiloFixtures::Fixture full = VexiloFixtures::BuildFixture(spec);
    ASSERT_FALSE(full.layout.elements.empty());
    const Bytes cut(full.bytes.begin(),
                    full.bytes.begin() + static_cast<std::ptrdiff_t>(full.layout.elements.front().keyOffset));
    Answer(cut, "sound_cut_before_essence.mxf");
    EXPECT_FALSE(mRun.report.hasAudio);
    EXPECT_EQ(mRun.report.audioSamples, 0);
}

// Two sound tracks wrapped as one clip KLV each, in a file cut inside the second:
// the tracks agree by what their descriptors declare, and the clip holds the
// samples of the shorter.
TEST_F(DamagedValues, ClipWrappedSoundTracksCutAtDifferentPlacesStayTogether)
{
    FixtureSpec spec;
    spec.picture = VexiloFixtures::PictureKind::None;
    spec.sound = {{1, 16}, {1, 16}};
    spec.wrapping = VexiloFixtures::Wrapping::Clip;
    spec.editRateNumerator = 48000;
    spec.editUnits = 480;
    spec.index = VexiloFixtures::IndexKind::None;
    const VexiloFixtures::Fixture full = VexiloFixtures::BuildFixture(spec);
    ASSERT_EQ(full.layout.elements.size(), 2u);
    const auto& second = full.layout.elements[1];
    ASSERT_GT(second.valueOffset, full.layout.elements[0].valueOffset);
    // 300 of the second track's 480 samples are written.
    const Bytes cut(full.bytes.begin(), full.bytes.begin() + static_cast<std::ptrdiff_t>(second.valueOffset + 600));
    Answer(cut, "second_track_cut.mxf");
    EXPECT_TRUE(mRun.report.hasAudio);
    EXPECT_EQ(mRun.report.audioChannels, 2u);
    EXPECT_EQ(mRun.report.audioSamples, 300);
}
