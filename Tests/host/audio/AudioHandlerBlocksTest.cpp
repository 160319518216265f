#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "cards/ParentMediaContainer.h"
#include "host/AudioHandler.h"
#include "host/ClipAudioReader.h"
#include "host/ImportAudio.h"
#include "hostsdk/AudioRecords.h"
#include "hostsdk/Records.h"
#include "testhost/VrastCacheSuiteHost.h"
#include "testhost/VrastCreatorSuiteHost.h"
#include "testhost/VrastSuiteHost.h"

namespace {

using Vexilo::AudioHandler;

// A clip of two channels of 16-bit samples: channel c of frame f holds
// (f * 7 + c * 1000) mod 30000, so every frame can be told from its neighbours.
// Counts the reader's calls and can be made to fail or to end early.
struct FakeClip {
    std::int64_t frames = 100000;
    std::int64_t endsAt = -1;  // the reader gives nothing from here on
    std::int32_t failWith = 0;
    std::vector<std::int64_t> reads;
    std::vector<std::uint32_t> asked;  // frames asked for, read by read
};
FakeClip gClip;

std::int16_t SampleOf(std::int64_t frame, std::uint32_t channel)
{
    return static_cast<std::int16_t>((frame * 7 + channel * 1000) % 30000);
}

std::int32_t FakeReader(Vexilo::Vexilo*, AudioHandler& handler, std::int64_t position, std::uint32_t frames,
                        std::uint8_t* buffer, std::uint32_t& framesRead)
{
    gClip.reads.push_back(position);
    gClip.asked.push_back(frames);
    framesRead = 0;
    if (gClip.failWith != 0)
        return gClip.failWith;
    const std::int64_t end = gClip.endsAt >= 0 ? gClip.endsAt : gClip.frames;
    const std::int64_t n = std::min<std::int64_t>(frames, end - position);
    for (std::int64_t i = 0; i < n; ++i)
        for (std::uint32_t c = 0; c < handler.BlockChannels(); ++c) {
            const std::int16_t v = SampleOf(position + i, c);
            std::memcpy(buffer + (i * handler.BlockChannels() + c) * 2, &v, 2);
        }
    framesRead = n > 0 ? static_cast<std::uint32_t>(n) : 0;
    return 0;
}

// The handler as the file-information request leaves it for this clip.
void Configure(AudioHandler& handler, std::int64_t frames)
{
    handler.SetPositionMode(0);
    handler.SetChannels(2, 2);
    handler.SetDuration(frames);
    handler.SetBytesPerSample(2);
    handler.SetBlockBytes(2 * 2 * 32768);
    handler.SetReader(FakeReader);
    handler.SetSampleFormat(AudioHandler::kLittleEndianIntegers);
}

void UseHostCache(AudioHandler& handler, const char* identity, std::int32_t tag = 5)
{
    AudioHandler::CacheIdentity id{};
    std::strncpy(id.data(), identity, id.size() - 1);
    handler.EnableHostCache(VexiloHost::VrastSuiteHost::Table(), VexiloHost::VrastCreatorSuiteHost::Instance().Table(),
                            VexiloHost::VrastCacheSuiteHost::Instance().Table(), id, tag);
}

// One request of selector 25 with its channel buffers, filled with a marker first.
struct Request {
    static constexpr float kUntouched = -7.0f;
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;
    std::uint8_t record[hostsdk::AudioRequestRecord::kMinSize] = {};

    std::int32_t Ask(AudioHandler& handler, std::int64_t position, std::uint32_t frames)
    {
        channels.assign(2, std::vector<float>(frames + 16, kUntouched));
        pointers = {channels[0].data(), channels[1].data()};
        namespace R = hostsdk::AudioRequestRecord;
        hostsdk::WriteField<std::int64_t>(record, R::kPosition, position);
        hostsdk::WriteField<std::uint32_t>(record, R::kFrameCount, frames);
        hostsdk::WriteField<float* const*>(record, R::kChannels, pointers.data());
        return Vexilo::ImportAudio(handler, nullptr, record);
    }
    // Whether frames [from, to) of the request hold the clip's frames from clipFrame on.
    ::testing::AssertionResult Holds(std::uint32_t from, std::uint32_t to, std::int64_t clipFrame) const
    {
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t i = from; i < to; ++i) {
                const float expected = SampleOf(clipFrame + (i - from), c) / 32768.0f;
                if (channels[c][i] != expected)
                    return ::testing::AssertionFailure() << "channel " << c << " frame " << i << ": " << channels[c][i]
                                                         << " instead of " << expected;
            }
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult HoldsValue(std::uint32_t from, std::uint32_t to, float value) const
    {
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t i = from; i < to; ++i)
                if (channels[c][i] != value)
                    return ::testing::AssertionFailure() << "channel " << c << " frame " << i << ": " << channels[c][i];
        return ::testing::AssertionSuccess();
    }
};

class AudioHandlerBlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        gClip = FakeClip();
        VexiloHost::VrastCacheSuiteHost::Instance().Reset();
        VexiloHost::VrastCreatorSuiteHost::Instance().Reset();
        Configure(mHandler, gClip.frames);
    }
    AudioHandler mHandler;
    Request mRequest;
};

TEST_F(AudioHandlerBlocks, RunsAcrossBlocksEqualTheClip)
{
    // 30000 to 70000 spans the ends of two 32768-frame blocks; the second is
    // read only as far as the request goes.
    ASSERT_EQ(mRequest.Ask(mHandler, 30000, 40000), 0);
    EXPECT_TRUE(mRequest.Holds(0, 40000, 30000));
    EXPECT_TRUE(mRequest.HoldsValue(40000, 40016, Request::kUntouched));
    EXPECT_EQ(gClip.reads, (std::vector<std::int64_t>{30000, 62768}));
    EXPECT_EQ(mHandler.CurrentPosition(), 70000);
    // Position mode 0: a negative position continues where the last request
    // ended, and a reader that carries on gets whole blocks read ahead.
    ASSERT_EQ(mRequest.Ask(mHandler, -1, 1000), 0);
    EXPECT_TRUE(mRequest.Holds(0, 1000, 70000));
    ASSERT_EQ(mRequest.Ask(mHandler, 71000, 1000), 0);
    EXPECT_TRUE(mRequest.Holds(0, 1000, 71000));
    EXPECT_EQ(gClip.reads, (std::vector<std::int64_t>{30000, 62768, 70000}));
}

TEST_F(AudioHandlerBlocks, ShortRequestsSomewhereNewReadOnlyWhatTheyNeed)
{
    UseHostCache(mHandler, "11111111-2222-3333-4444-555555555555");
    // Somewhere new: only the request's frames, in a block that is not filed.
    ASSERT_EQ(mRequest.Ask(mHandler, 5000, 100), 0);
    EXPECT_TRUE(mRequest.Holds(0, 100, 5000));
    EXPECT_EQ(VexiloHost::VrastCacheSuiteHost::Instance().Stats().filed, 0u);
    // Carrying on: a whole block, filed, that the next requests are served from.
    for (std::int64_t at = 5100; at < 6000; at += 100) {
        ASSERT_EQ(mRequest.Ask(mHandler, at, 100), 0);
        EXPECT_TRUE(mRequest.Holds(0, 100, at));
    }
    EXPECT_EQ(gClip.asked, (std::vector<std::uint32_t>{100, 32768}));
    EXPECT_EQ(VexiloHost::VrastCacheSuiteHost::Instance().Stats().filed, 1u);
    // A full block in the cache serves a short request somewhere new as well.
    ASSERT_EQ(mRequest.Ask(mHandler, 5100, 50), 0);
    EXPECT_TRUE(mRequest.Holds(0, 50, 5100));
    EXPECT_EQ(gClip.asked.size(), 2u);
}

TEST_F(AudioHandlerBlocks, PositionModeOneRestartsAtZeroAndOtherwiseContinues)
{
    mHandler.SetPositionMode(1);
    ASSERT_EQ(mRequest.Ask(mHandler, 0, 100), 0);
    EXPECT_TRUE(mRequest.Holds(0, 100, 0));
    // Any position but 0 continues where the last request ended.
    ASSERT_EQ(mRequest.Ask(mHandler, 5000, 100), 0);
    EXPECT_TRUE(mRequest.Holds(0, 100, 100));
    ASSERT_EQ(mRequest.Ask(mHandler, 0, 10), 0);
    EXPECT_TRUE(mRequest.Holds(0, 10, 0));
}

TEST_F(AudioHandlerBlocks, ClipEndCases)
{
    // Zero frames inside the clip: nothing written, the position moves there.
    EXPECT_EQ(mRequest.Ask(mHandler, 500, 0), 0);
    EXPECT_EQ(mHandler.CurrentPosition(), 500);
    EXPECT_TRUE(gClip.reads.empty());
    // Running past the end: what there is, then silence; nothing to continue.
    ASSERT_EQ(mRequest.Ask(mHandler, gClip.frames - 100, 300), 0);
    EXPECT_TRUE(mRequest.Holds(0, 100, gClip.frames - 100));
    EXPECT_TRUE(mRequest.HoldsValue(100, 300, 0.0f));
    EXPECT_EQ(mHandler.CurrentPosition(), -1);
    // At the end exactly: silence and success; beyond it: 1, nothing written.
    ASSERT_EQ(mRequest.Ask(mHandler, gClip.frames, 50), 0);
    EXPECT_TRUE(mRequest.HoldsValue(0, 50, 0.0f));
    EXPECT_EQ(mRequest.Ask(mHandler, gClip.frames + 1, 50), 1);
    EXPECT_TRUE(mRequest.HoldsValue(0, 50, Request::kUntouched));
    EXPECT_EQ(mHandler.CurrentPosition(), -1);
}

TEST_F(AudioHandlerBlocks, ContinuingWithNothingToContinueReadsNoSampleBeforeTheClip)
{
    // Before the first request and after the end the current position is -1; a
    // continuing request then gets silence instead of a read from sample -1.
    ASSERT_EQ(mRequest.Ask(mHandler, -1, 256), 0);
    EXPECT_TRUE(mRequest.HoldsValue(0, 256, 0.0f));
    EXPECT_TRUE(gClip.reads.empty());
    ASSERT_EQ(mRequest.Ask(mHandler, gClip.frames - 10, 10), 0);
    ASSERT_EQ(mRequest.Ask(mHandler, -5, 64), 0);
    EXPECT_TRUE(mRequest.HoldsValue(0, 64, 0.0f));
    for (const std::int64_t position : gClip.reads)
        EXPECT_GE(position, 0);
}

TEST_F(AudioHandlerBlocks, ReaderEndsAndFailures)
{
    // The reader giving nothing is the end: silence for the rest, success.
    gClip.endsAt = 1000;
    ASSERT_EQ(mRequest.Ask(mHandler, 900, 400), 0);
    EXPECT_TRUE(mRequest.Holds(0, 100, 900));
    EXPECT_TRUE(mRequest.HoldsValue(100, 400, 0.0f));
    // A failing reader's code is answered at once; nothing is continued.
    gClip.failWith = 5;
    EXPECT_EQ(mRequest.Ask(mHandler, 40000, 10), 5);
    EXPECT_EQ(mHandler.CurrentPosition(), -1);
    // The block that failed is no block: asking again reads again.
    gClip.failWith = 0;
    gClip.endsAt = -1;
    gClip.reads.clear();
    ASSERT_EQ(mRequest.Ask(mHandler, 40000, 10), 0);
    EXPECT_TRUE(mRequest.Holds(0, 10, 40000));
    EXPECT_EQ(gClip.reads, std::vector<std::int64_t>{40000});
}

TEST_F(AudioHandlerBlocks, ABlockAtTheOldSentinelOfALongClipIsServed)
{
    // More than 2^31 frames (12.4 hours at 48 kHz): the block at 0x7fffffff is
    // read like any other, not taken for the block of a fresh handler.
    AudioHandler handler;
    gClip.frames = (std::int64_t(1) << 31) + 100000;
    Configure(handler, gClip.frames);
    ASSERT_EQ(mRequest.Ask(handler, 0x7fffffff, 1000), 0);
    EXPECT_TRUE(mRequest.Holds(0, 1000, 0x7fffffff));
    EXPECT_EQ(gClip.reads, std::vector<std::int64_t>{0x7fffffff});
}

TEST_F(AudioHandlerBlocks, ConfiguredAgainItReadsAnew)
{
    // A later file-information request sets the blocks up again: whatever block
    // was current is none now, at every position.
    ASSERT_EQ(mRequest.Ask(mHandler, 0, 100), 0);
    Configure(mHandler, gClip.frames);
    gClip.reads.clear();
    ASSERT_EQ(mRequest.Ask(mHandler, 32768, 100), 0);
    EXPECT_TRUE(mRequest.Holds(0, 100, 32768));
    ASSERT_EQ(mRequest.Ask(mHandler, 50, 100), 0);
    EXPECT_TRUE(mRequest.Holds(0, 100, 50));
    EXPECT_EQ(gClip.reads, (std::vector<std::int64_t>{32768, 50}));
}

TEST_F(AudioHandlerBlocks, FullBlocksComeBackFromTheHostCache)
{
    UseHostCache(mHandler, "11111111-2222-3333-4444-555555555555");
    ASSERT_TRUE(mHandler.IsCacheUsable());
    ASSERT_EQ(mRequest.Ask(mHandler, 0, 32768), 0);
    ASSERT_EQ(mRequest.Ask(mHandler, 32768, 100), 0);
    gClip.reads.clear();
    ASSERT_EQ(mRequest.Ask(mHandler, 0, 32768), 0);
    EXPECT_TRUE(mRequest.Holds(0, 32768, 0));
    EXPECT_TRUE(gClip.reads.empty());
    // The clip's short last block is never filed: it is read each time.
    ASSERT_EQ(mRequest.Ask(mHandler, gClip.frames - 50, 50), 0);
    ASSERT_EQ(mRequest.Ask(mHandler, 0, 10), 0);
    ASSERT_EQ(mRequest.Ask(mHandler, gClip.frames - 50, 50), 0);
    EXPECT_TRUE(mRequest.Holds(0, 50, gClip.frames - 50));
    EXPECT_EQ(gClip.reads, (std::vector<std::int64_t>{gClip.frames - 50, gClip.frames - 50}));

    // Another clip's handler, with the same blocks but its own identity, reads its own.
    AudioHandler other;
    Configure(other, gClip.frames);
    UseHostCache(other, "99999999-2222-3333-4444-555555555555");
    gClip.reads.clear();
    ASSERT_EQ(mRequest.Ask(other, 0, 32768), 0);
    EXPECT_EQ(gClip.reads, std::vector<std::int64_t>{0});
}

TEST_F(AudioHandlerBlocks, WithoutHostBuffersTheLocalBlockServes)
{
    UseHostCache(mHandler, "11111111-2222-3333-4444-555555555555");
    VexiloHost::VrastCreatorSuiteHost::Instance().FailCreations(true);
    ASSERT_EQ(mRequest.Ask(mHandler, 1000, 40000), 0);
    EXPECT_TRUE(mRequest.Holds(0, 40000, 1000));
    VexiloHost::VrastCreatorSuiteHost::Instance().FailCreations(false);
}

TEST_F(AudioHandlerBlocks, CacheKeysNameBlockCapacityIdentityAndTag)
{
    UseHostCache(mHandler, "11111111-2222-3333-4444-555555555555", 5);
    const AudioHandler::CacheIdentity key = mHandler.MakeCacheKey(32768);
    EXPECT_EQ(std::strlen(key.data()), 36u);
    EXPECT_EQ(key[8], '-');
    EXPECT_EQ(key, mHandler.MakeCacheKey(32768));
    std::set<std::string> keys = {key.data(), mHandler.MakeCacheKey(0).data()};
    AudioHandler other;
    Configure(other, gClip.frames);
    UseHostCache(other, "11111111-2222-3333-4444-555555555555", 6);
    keys.insert(other.MakeCacheKey(32768).data());
    UseHostCache(other, "11111111-2222-3333-4444-555555555556", 5);
    keys.insert(other.MakeCacheKey(32768).data());
    other.SetChannels(1, 1);
    other.SetBlockBytes(2 * 32768);
    keys.insert(other.MakeCacheKey(32768).data());
    EXPECT_EQ(keys.size(), 5u);
}

TEST_F(AudioHandlerBlocks, AnUnconfiguredHandlerServesNothing)
{
    AudioHandler fresh;
    EXPECT_EQ(mRequest.Ask(fresh, 0, 100), 1);
    EXPECT_TRUE(mRequest.HoldsValue(0, 100, Request::kUntouched));
}

TEST(ClipAudioReader, ASegmentWithoutFilesHasNoAudio)
{
    // No file to read is no audio, not a block of whatever the buffer held.
    Vexilo::MediaSegmentList segments = {std::make_shared<Vexilo::MediaSegment>()};
    Vexilo::ParentMediaContainer container(segments);
    AudioHandler handler;
    Configure(handler, 48000);
    std::vector<std::uint8_t> buffer(2 * 2 * 100, 0x55);
    std::uint32_t frames = 77;
    EXPECT_EQ(Vexilo::ReadClipAudio(container, handler, 0, 100, buffer.data(), frames), 0);
    EXPECT_EQ(frames, 0u);
}

}  // namespace
