#include <gtest/gtest.h>

#include "AudioReadSupport.h"
#include "support/Files.h"
#include "support/core/Dictionaries.h"
#include "brellcore/debug/DebugDatabase.h"
#include "file/MediaFileDescriptor.h"
#include "support/TestMedia.h"
#include "testhost/Md5.h"

namespace {

using Vexilo::AudioInfo;
using Vexilo::MediaFileDescriptor;

class MediaFileAudioRead : public ::testing::Test {
protected:
    void SetUp() override { VexiloTest::RegisterBuildDictionaries(); }
    void TearDown() override
    {
        VexiloTest::UnregisterDictionaries();
        brellcore::debug::DebugDatabase::Instance().Clear();
    }
};

struct PositionCase {
    std::int64_t position;
    std::int64_t editUnit;
    std::int64_t offset;
};

TEST_F(MediaFileAudioRead, SamplePositionsByCadenceOrEditUnitSize)
{
    MediaFileDescriptor file(u"/nowhere.mxf", 0);
    AudioInfo info;
    info.mSamplesPerEditUnit = 1601;
    info.mSampleCadence = {0, 1602, 3203, 4805, 6406, 8008};
    file.SetAudioInfo(info);
    const PositionCase cadence[] = {{0, 0, 0},     {8008, 5, 0},     {3203, 2, 0},     {3202, 1, 1600},
                                    {1601, 0, 1601}, {8008 * 3 + 6406, 19, 0}, {8008 * 3 + 6405, 18, 1600}};
    for (const PositionCase& c : cadence) {
        std::int64_t unit = -1, offset = -1;
        EXPECT_EQ(file.GetAudioSamplePosition(c.position, unit, offset), 0);
        EXPECT_EQ(unit, c.editUnit) << c.position;
        EXPECT_EQ(offset, c.offset) << c.position;
    }
    // Without a cadence, or with one that could not be measured (all zero), the
    // samples per edit unit place a position; it is never sent to sample 0.
    for (const std::vector<std::uint32_t>& none : {std::vector<std::uint32_t>{}, std::vector<std::uint32_t>(6, 0)}) {
        info.mSampleCadence = none;
        info.mSamplesPerEditUnit = 1920;
        file.SetAudioInfo(info);
        std::int64_t unit = -1, offset = -1;
        file.GetAudioSamplePosition(1920 * 7 + 5, unit, offset);
        EXPECT_EQ(unit, 7);
        EXPECT_EQ(offset, 5);
    }
    info.mSamplesPerEditUnit = 1;  // audio not divided into edit units
    file.SetAudioInfo(info);
    std::int64_t unit = -1, offset = -1;
    file.GetAudioSamplePosition(47990, unit, offset);
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(offset, 47990);
}

TEST_F(MediaFileAudioRead, NoAudioAndEmptyReads)
{
    MediaFileDescriptor file(u"/nowhere.mxf", 0);
    std::uint8_t buffer[64];
    std::int32_t got = 5;
    EXPECT_EQ(file.ReadAudio(0, 0, 10, buffer, got), -1);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(file.ReadAudio(0, 0, 0, buffer, got), 0);
    EXPECT_EQ(got, 0);
    // Before the first sample there is nothing to read.
    EXPECT_EQ(file.ReadAudio(0, -1, 10, buffer, got), 0);
    EXPECT_EQ(got, 0);
}

// GStreamer's A-law file, described as the A-law audio of a proxy clip is: the
// reader expands every byte (G.711) to the 16-bit samples the reference lists.
TEST_F(MediaFileAudioRead, ALawExpandsToTheReferenceSamples)
{
    const auto path = VexiloTest::MediaPath("audio/gst_alaw_only.mxf");
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no shared media";
    auto file = std::make_shared<MediaFileDescriptor>(VexiloTest::Utf16Path(path), 0);
    ASSERT_TRUE(file->OpenFile());
    AudioInfo info;
    info.mChannelCount = 1;
    info.mSampleRate = 48000;
    info.mBitsPerSample = 16;
    info.mSampleCount = 48000;
    info.mEditRateNumerator = 10;
    info.mEditRateDenominator = 1;
    info.mSamplesPerEditUnit = 4800;
    info.mAudioCoding = 2;
    info.mTracks = {{0, 0, 2, 1, 0, 0}};
    file->SetAudioInfo(info);
    std::int64_t delivered = 0;
    const std::vector<std::uint8_t> all = VexiloTest::ReadFrames(*file, 0, 48000, 32768, delivered);
    ASSERT_EQ(delivered, 48000);
    VexiloHost::Md5 md5;
    md5.Add(all.data(), all.size());
    EXPECT_EQ(md5.HexDigest(), "b1bdb29bea6836ddf94501f68d9d3666");
    // A run that starts 1000 samples before the end of an edit unit goes on into the next.
    std::vector<std::uint8_t> run(4800 * 2);
    std::int32_t got = 0;
    ASSERT_EQ(file->ReadAudio(0, 3800, 4800, run.data(), got), 0);
    EXPECT_EQ(got, 4800);
    EXPECT_TRUE(std::equal(run.begin(), run.end(), all.begin() + 3800 * 2));
    EXPECT_TRUE(VexiloTest::RandomRunsAgree(*file, all, 2, 3));
}

}  // namespace
