#include <gtest/gtest.h>

#include "host/AudioHandler.h"

namespace {

using Vexilo::AudioHandler;

TEST(AudioHandlerSetupTest, FreshHandlerIsUnconfigured)
{
    AudioHandler handler;
    EXPECT_EQ(handler.TotalFrames(), -1);
    EXPECT_EQ(handler.BytesPerSample(), 2u);
    EXPECT_EQ(handler.GetSampleType(), AudioHandler::kSigned16);
    EXPECT_EQ(handler.PositionMode(), 0xFFFFFFFFu);
    EXPECT_EQ(handler.BlockFrames(), -1);
    EXPECT_EQ(handler.BlockStart(), -1);
    EXPECT_FALSE(handler.IsCacheEnabled());
    EXPECT_EQ(handler.CacheTag(), -1);
}

TEST(AudioHandlerSetupTest, ConfigurationOfAFileInformationRequest)
{
    // The order and values the file-information request uses for 4 channels of
    // 24-bit audio.
    AudioHandler handler;
    handler.SetPositionMode(0);
    handler.SetChannels(4, 4);
    handler.SetDuration(48000);
    handler.SetBytesPerSample(3);
    handler.SetBlockBytes(4 * 3 * 32768);
    EXPECT_EQ(handler.SetSampleFormat(AudioHandler::kLittleEndianIntegers), AudioHandler::kSigned24);

    EXPECT_EQ(handler.PositionMode(), 0u);
    EXPECT_EQ(handler.BlockChannels(), 4u);
    EXPECT_EQ(handler.OutputChannels(), 4u);
    EXPECT_EQ(handler.ChannelMap(), std::vector<std::int32_t>(4, -1));
    EXPECT_FALSE(handler.IsChannelMapEnabled());
    EXPECT_EQ(handler.TotalFrames(), 48000);
    EXPECT_EQ(handler.RawBufferBytes(), 4u * 3 * 32768);
    EXPECT_EQ(handler.BlockFrames(), 32768);
    EXPECT_EQ(handler.BlockCapacity(), 4 * 32768);
    EXPECT_EQ(handler.BlockStart(), AudioHandler::kNoBlockStart);
    EXPECT_EQ(handler.CurrentPosition(), -1);
}

TEST(AudioHandlerSetupTest, BlockBytesWithoutSampleLayoutHoldNoFrames)
{
    AudioHandler handler;
    handler.SetBytesPerSample(2);
    handler.SetBlockBytes(65536);  // no channels yet
    EXPECT_EQ(handler.BlockFrames(), 0);
    EXPECT_EQ(handler.BlockCapacity(), 0);
}

struct FormatCase {
    std::uint32_t sampleClass;
    std::uint32_t bytes;
    std::uint32_t answer;
};

TEST(AudioHandlerSetupTest, SampleFormatFromClassAndSize)
{
    const FormatCase cases[] = {
        {0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 14}, {1, 4, 6}, {1, 8, 7}, {1, 2, 14}, {2, 3, 12},
        {3, 1, 1}, {3, 2, 8}, {3, 3, 9}, {3, 4, 10}, {3, 8, 14}, {4, 4, 11}, {4, 8, 14}, {7, 2, 14},
    };
    for (const FormatCase& c : cases) {
        AudioHandler handler;
        handler.SetBytesPerSample(c.bytes);
        EXPECT_EQ(handler.SetSampleFormat(c.sampleClass), c.answer) << c.sampleClass << "/" << c.bytes;
        // A pair without a type leaves the type as it was.
        EXPECT_EQ(handler.GetSampleType(), c.answer == AudioHandler::kNoSampleType ? 3u : c.answer);
    }
}

TEST(AudioHandlerSetupTest, HostCacheTakesSuitesIdentityAndTag)
{
    AudioHandler handler;
    AudioHandler::CacheIdentity identity{};
    const char text[] = "0123456789abcdef0123456789abcdef0123";
    std::copy(std::begin(text), std::end(text), identity.begin());
    int a = 0, b = 0, c = 0;
    handler.EnableHostCache(&a, &b, &c, identity, 77);
    EXPECT_TRUE(handler.IsCacheEnabled());
    EXPECT_EQ(handler.VrastSuite(), &a);
    EXPECT_EQ(handler.VrastCreatorSuite(), &b);
    EXPECT_EQ(handler.VrastCacheSuite(), &c);
    EXPECT_EQ(handler.CacheTag(), 77);
    EXPECT_STREQ(handler.GetCacheIdentity().data(), text);
}

}  // namespace
