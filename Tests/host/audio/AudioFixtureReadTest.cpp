#include <gtest/gtest.h>

#include <cstring>

#include "AudioReadSupport.h"
#include "support/Files.h"
#include "support/core/Dictionaries.h"
#include "brellcore/debug/DebugDatabase.h"
#include "essence/EssenceDescriptor.h"
#include "fixtures/FixtureLayout.h"
#include "fixtures/FixtureRecipe.h"
#include "host/AudioDescription.h"
#include "support/TestMedia.h"

namespace {

namespace Fx = VexiloFixtures;
using Vexilo::AudioInfo;
using Vexilo::MediaFileDescriptor;
using VexiloTest::InterleavedTracks;
using VexiloTest::RandomRunsAgree;
using VexiloTest::ReadFrames;

class AudioFixtureRead : public ::testing::Test {
protected:
    void SetUp() override { VexiloTest::RegisterBuildDictionaries(); }
    void TearDown() override
    {
        VexiloTest::UnregisterDictionaries();
        brellcore::debug::DebugDatabase::Instance().Clear();
    }

    // Writes the fixture and describes its audio as the file information does, with
    // a clip descriptor carrying FLAGS (D-10 audio, say).
    Vexilo::MediaFileDescriptorPtr Describe(const Fx::FixtureSpec& spec, Fx::FixtureLayout& layout,
                                            std::uint32_t flags = 0, const char* name = "a.mxf")
    {
        layout = Fx::WriteFixture(mDir / name, spec);
        std::int32_t answer = -1;
        auto essence = std::make_shared<VexiloTest::FlagsOnlyDescriptor>(flags);
        auto file = VexiloTest::DescribeAudio(mDir / name, essence, answer);
        EXPECT_EQ(answer, VexiloTest::kAudioDescribed);
        return file;
    }

    // One pass in the handler's block size and random runs both give EXPECTED.
    void ExpectSamples(MediaFileDescriptor& file, const std::vector<std::uint8_t>& expected, std::uint64_t frameBytes)
    {
        const std::int64_t frames = static_cast<std::int64_t>(expected.size() / frameBytes);
        EXPECT_EQ(file.GetAudioInfo().mSampleCount, frames);
        std::int64_t delivered = 0;
        const std::vector<std::uint8_t> all = ReadFrames(file, 0, frames, 32768, delivered);
        EXPECT_EQ(delivered, frames);
        EXPECT_TRUE(all == expected);
        EXPECT_TRUE(RandomRunsAgree(file, expected, frameBytes, 11));
    }

    VexiloTest::TempDir mDir;
};

Fx::FixtureSpec D10Spec(std::uint32_t channels, std::uint32_t bits, std::int32_t rateNumerator,
                        std::int32_t rateDenominator, std::uint32_t units)
{
    Fx::FixtureSpec spec;
    spec.picture = Fx::PictureKind::Mpeg2Intra;
    spec.soundMapping = Fx::SoundMapping::D10Aes3;
    spec.sound = {{channels, bits}};
    spec.editRateNumerator = rateNumerator;
    spec.editRateDenominator = rateDenominator;
    spec.editUnits = units;
    spec.systemItems = true;
    spec.kag = 512;
    return spec;
}

TEST_F(AudioFixtureRead, D10AES3SubframesCutTo16Or24Bits)
{
    struct Case {
        std::uint32_t channels;
        std::uint32_t bits;
        std::int32_t numerator;
        std::int32_t denominator;
    };
    // Four and eight channels as D-10 writes them, stereo at 24 bits (two of the
    // eight subframes a sample taken, six passed over: 6 bytes a sample), and the
    // 29.97 cadence of 525-line D-10.
    const Case cases[] = {{4, 16, 25, 1}, {8, 16, 25, 1}, {2, 24, 25, 1}, {4, 16, 30000, 1001}, {8, 24, 30000, 1001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.bits) + " bits at " +
                     std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
        Fx::FixtureLayout layout;
        auto file = Describe(D10Spec(c.channels, c.bits, c.numerator, c.denominator, 17), layout, Vexilo::kD10Audio,
                             ("d10_" + std::to_string(c.channels) + "_" + std::to_string(c.numerator) + ".mxf").c_str());
        const AudioInfo info = file->GetAudioInfo();
        ASSERT_EQ(info.mAudioCoding, 1u);
        ASSERT_EQ(info.mChannelCount, c.channels);
        if (c.denominator == 1001) {
            // The writer's 29.97 sequence: 1601, 1602, 1601, 1602, 1602.
            EXPECT_EQ(info.mSampleCadence, (std::vector<std::uint32_t>{0, 1601, 3203, 4804, 6406, 8008}));
        }
        ExpectSamples(*file, layout.soundSamples.front(), c.channels * c.bits / 8);
        // 1920 samples from 1000 before the end of the first edit unit go on into the next.
        const std::uint32_t frameBytes = c.channels * c.bits / 8;
        std::vector<std::uint8_t> run(1920 * frameBytes);
        std::int32_t got = 0;
        const std::int64_t from = (c.denominator == 1 ? 1920 : 1601) - 1000;
        ASSERT_EQ(file->ReadAudio(0, from, 1920, run.data(), got), 0);
        EXPECT_EQ(got, 1920);
        EXPECT_TRUE(std::equal(run.begin(), run.end(), layout.soundSamples.front().begin() + from * frameBytes));
    }
}

TEST_F(AudioFixtureRead, SeveralTracksOverBodyPartitionsAndTheNTSCCadence)
{
    // Two tracks (stereo 24-bit and mono 16-bit would not agree; both 24-bit),
    // edit units split over body partitions, at 25 and at 30000/1001.
    for (const std::int32_t numerator : {25, 30000}) {
        SCOPED_TRACE(numerator);
        Fx::FixtureSpec spec;
        spec.sound = {{2, 24}, {1, 24}};
        spec.editRateNumerator = numerator;
        spec.editRateDenominator = numerator == 25 ? 1 : 1001;
        spec.editUnits = 40;
        spec.editUnitsPerBodyPartition = 7;
        spec.indexPlace = Fx::IndexPlace::Body;
        Fx::FixtureLayout layout;
        auto file = Describe(spec, layout, 0, numerator == 25 ? "parts25.mxf" : "parts2997.mxf");
        ASSERT_EQ(file->GetAudioInfo().mTracks.size(), 2u);
        ExpectSamples(*file, InterleavedTracks(layout, {6, 3}), 9);
    }
}

TEST_F(AudioFixtureRead, SoundElementsNumberedFromOneOnEveryPath)
{
    // GStreamer numbers the sound elements of a content package from 1: the
    // second track is still the second element, through the library's reader
    // (a complete file) and through the plug-in's index (a file still being
    // written, its index in the body partitions).
    for (const bool growing : {false, true}) {
        SCOPED_TRACE(growing ? "index path" : "library path");
        Fx::FixtureSpec spec;
        spec.sound = {{1, 16}, {1, 16}};
        spec.firstSoundElementNumber = 1;
        spec.editUnits = 30;
        spec.editUnitsPerBodyPartition = 10;
        spec.indexPlace = Fx::IndexPlace::Body;
        if (growing) {
            spec.footer = false;
            spec.headerStatus = Fx::Status::OpenIncomplete;
            spec.footerPointerInHeader = false;
            spec.rip = Fx::RipKind::Absent;
        }
        Fx::FixtureLayout layout;
        auto file = Describe(spec, layout, 0, growing ? "growing.mxf" : "complete.mxf");
        if (growing) {
            file->LoadIndexTable(spec.bodySID, false);
            ASSERT_TRUE(file->CanUseIndexTable());
        }
        ExpectSamples(*file, InterleavedTracks(layout, {2, 2}), 4);
    }
}

TEST_F(AudioFixtureRead, ClipWrappedTracksOneClipEach)
{
    // Sound-only, each track one clip KLV of its own: at an edit rate of the
    // sample rate the description finds the samples in the file and they are read
    // straight; at 25/1 they are read through the library's clip reader.
    for (const std::int32_t numerator : {48000, 25}) {
        SCOPED_TRACE(numerator);
        Fx::FixtureSpec spec;
        spec.wrapping = Fx::Wrapping::Clip;
        spec.picture = Fx::PictureKind::None;
        spec.index = Fx::IndexKind::None;
        spec.sound = {{2, 16}, {1, 16}, {1, 16}};
        spec.editRateNumerator = numerator;
        spec.editUnits = numerator == 25 ? 25 : 48000;
        Fx::FixtureLayout layout;
        auto file = Describe(spec, layout, 0, numerator == 25 ? "clip25.mxf" : "clip48k.mxf");
        const AudioInfo info = file->GetAudioInfo();
        ASSERT_EQ(info.mTracks.size(), 3u);
        for (const Vexilo::AudioTrackRow& row : info.mTracks)
            EXPECT_EQ(row.mRawDataOffset != 0, numerator == 48000);
        ExpectSamples(*file, InterleavedTracks(layout, {4, 2, 2}), 8);
    }
}

TEST_F(AudioFixtureRead, RawTracksEndTogether)
{
    // 100 samples asked for 10 before the end of a raw track: 10 delivered, and
    // the next raw track of the same read gives no more than those 10.
    Fx::FixtureSpec spec;
    spec.wrapping = Fx::Wrapping::Clip;
    spec.picture = Fx::PictureKind::None;
    spec.index = Fx::IndexKind::None;
    spec.sound = {{1, 16}, {1, 16}};
    spec.editRateNumerator = 48000;
    spec.editUnits = 48000;
    Fx::FixtureLayout layout;
    auto file = Describe(spec, layout);
    std::vector<std::uint8_t> run(100 * 4, 0xee);
    std::int32_t got = 0;
    ASSERT_EQ(file->ReadAudio(0, 47990, 100, run.data(), got), 0);
    EXPECT_EQ(got, 10);
    const std::vector<std::uint8_t> all = InterleavedTracks(layout, {2, 2});
    EXPECT_TRUE(std::equal(run.begin(), run.begin() + 40, all.begin() + 47990 * 4));
    EXPECT_EQ(run[40], 0xee);
}

TEST_F(AudioFixtureRead, AES3TracksFillOnlyTheirOwnPlaceInTheFrame)
{
    // An AES3 element described as two mono tracks: each track writes its own
    // channels into its own scratch, never the element's, into an output of
    // exactly the frames asked for.
    Fx::FixtureLayout layout;
    auto file = Describe(D10Spec(2, 16, 25, 1, 5), layout, Vexilo::kD10Audio);
    AudioInfo info = file->GetAudioInfo();
    ASSERT_EQ(info.mTracks.size(), 1u);
    Vexilo::AudioTrackRow mono = info.mTracks.front();
    mono.mChannelCount = 1;
    info.mTracks = {mono, mono};
    file->SetAudioInfo(info);
    constexpr std::uint32_t kFrames = 3000;
    std::vector<std::uint8_t> out(kFrames * 4 + 64, 0xa5);
    std::int32_t got = 0;
    ASSERT_EQ(file->ReadAudio(0, 100, kFrames, out.data(), got), 0);
    EXPECT_EQ(got, static_cast<std::int32_t>(kFrames));
    for (std::size_t i = kFrames * 4; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0xa5) << "written past the frames asked for, at " << i;
    const std::vector<std::uint8_t>& pcm = layout.soundSamples.front();
    for (std::uint32_t f = 0; f < kFrames; ++f) {
        ASSERT_EQ(std::memcmp(&out[f * 4], &pcm[(100 + f) * 4], 2), 0) << f;
        ASSERT_EQ(std::memcmp(&out[f * 4 + 2], &pcm[(100 + f) * 4], 2), 0) << f;
    }
}

TEST_F(AudioFixtureRead, ElementsCutShortGiveTheSamplesPresent)
{
    // A file still being written, cut inside a sound element: what lies before
    // the cut is read, nothing after it.
    Fx::FixtureSpec spec;
    spec.sound = {{1, 16}};
    spec.editUnits = 10;
    spec.footer = false;
    spec.headerStatus = Fx::Status::OpenIncomplete;
    spec.footerPointerInHeader = false;
    spec.rip = Fx::RipKind::Absent;
    spec.index = Fx::IndexKind::None;
    Fx::Fixture whole = Fx::BuildFixture(spec);
    const Fx::WrittenElement* cutInside = nullptr;
    for (const Fx::WrittenElement& e : whole.layout.elements)
        if (e.editUnit == 6 && e.key[12] == 0x16)
            cutInside = &e;
    ASSERT_NE(cutInside, nullptr);
    spec.cutAt = cutInside->valueOffset + 100;
    Fx::FixtureLayout layout;
    auto file = Describe(spec, layout);
    std::int64_t delivered = 0;
    const std::vector<std::uint8_t> all = ReadFrames(*file, 0, 6 * 1920 + 1000, 32768, delivered);
    EXPECT_EQ(delivered, 6 * 1920);
    EXPECT_TRUE(std::equal(all.begin(), all.end(), layout.soundSamples.front().begin()));
}

}  // namespace
