/*
 * Checks how the audio handler gets its sample layout, block sizes and host cache. The fixture
 * tests write a small clip, open it with the importer and run the file-information request, then
 * read back what that request set in the handler. The plain tests call the handler's setters
 * directly and cover the starting values, a missing channel count and the table of sample types.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testhost/BasicSuiteHost.h"
#include "testhost/RecordBuilders.h"
#include "Vexilo.h"
#include "file/mxf/HelperSuites.h"
#include "file/mxf/MXFHostSuites.h"
#include "fixtures/FixtureLayout.h"
#include "fixtures/FixturePresets.h"
#include "host/AudioHandler.h"
#include "host/DescribeClip.h"
#include "host/services/SuiteCache.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/SuiteNames.h"
#include "support/Files.h"
#include "support/TestMedia.h"
#include "support/core/Dictionaries.h"

namespace {

using Vexilo::AudioHandler;

// The file-information request over a clip the importer opened, with a host that
// offers the frame-buffer suites the audio handler keeps.
class AudioHandlerConfiguration : public ::testing::Test {
protected:
    // The host is reset before the three suites are offered, and only then is its table handed to
    // the suite cache and to the MXF side. Each of the two keeps its own pointer, so both must be
    // set.
    void SetUp() override
    {
        VexiloTest::RegisterBuildDictionaries();
        auto& host = VexiloHost::BasicSuiteHost::Instance();
        host.Reset();
        host.OfferSuite(hostsdk::kVrastSuite, hostsdk::kVrastSuiteVersion, &mVrast);
        host.OfferSuite(hostsdk::kVrastCreatorSuite, hostsdk::kVrastCreatorSuiteVersion, &mVrastCreator);
        host.OfferSuite(hostsdk::kVrastCacheSuite, hostsdk::kVrastCacheSuiteVersion, &mVrastCache);
        Vexilo::SuiteCache::Instance().SetBasicSuite(host.Table());
        Vexilo::SetBasicSuite(host.Table());
    }
    // The importer goes first, while the suites and dictionaries it was opened with are still in
    // place. Deleting null is fine when no clip was opened.
    void TearDown() override
    {
        delete mImporter;
        Vexilo::SuiteCache::Instance().ReleaseAll();
        Vexilo::SetBasicSuite(nullptr);
        Vexilo::ForgetHelperSuitesForTesting();
        VexiloTest::UnregisterDictionaries();
    }

    // Opens a file written from SPEC and describes it into a file-information
    // record whose persistent tag is TAG, with HANDLER as the importer's.
    std::int32_t Describe(const VexiloFixtures::FixtureSpec& spec, AudioHandler& handler, std::int32_t tag)
    {
        // The counter gives each call a new file name, because the importer of the previous call
        // still exists while the new file is written.
        const auto path = mDir / ("clip" + std::to_string(mFiles++) + ".mxf");
        VexiloFixtures::WriteFixture(path, spec);
        delete mImporter;
        // Cleared so that a failed open leaves null here and TearDown does not delete the old
        // importer a second time.
        mImporter = nullptr;
        VexiloHost::OpenRequest open(VexiloTest::Utf16Path(path));
        const std::int32_t opened =
            Vexilo::Vexilo::CreateAndOpen(nullptr, open.Result().Argument(), open.Record().Argument(), &mImporter);
        // The open's own failure code is returned, so the caller's assertion shows which answer
        // stopped it.
        if (opened != hostsdk::kResultSuccess)
            return opened;
        VexiloHost::InfoRequest info(VexiloTest::Utf16Path(path));
        info.Record().Write<std::int32_t>(hostsdk::FileInfoRecord::kPersistentTag, tag);
        Vexilo::InfoImporterFields fields;
        // The handler is passed in by the test rather than taken from the importer, which lets the
        // test inspect it after the request.
        Vexilo::ClipInfoRequest request{mImporter->GetContainer(), fields, &handler, 0, mImporter};
        return Vexilo::DescribeClip(request, info.Access().Data(), info.Record().Data());
    }

    // Only the addresses of these three matter: they are offered as suite tables and later
    // compared with the pointers the handler kept.
    const int mVrast = 1;
    const int mVrastCreator = 2;
    const int mVrastCache = 3;
    VexiloTest::TempDir mDir;
    int mFiles = 0;
    // Owned by the fixture and deleted by the next Describe or by TearDown, which runs before the
    // temporary folder is destroyed.
    Vexilo::Vexilo* mImporter = nullptr;
};

// These values mark a handler that no request has set up; the test without sound below relies on
// the same ones to show that nothing was touched.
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

// What a file-information request leaves in the importer's audio handler, for
// sound tracks of either width.
TEST_F(AudioHandlerConfiguration, FileInformationConfiguresTheHandler)
{
    struct Case {
        const char* name;
        std::vector<VexiloFixtures::SoundTrack> tracks;
        std::uint32_t channels;
        std::uint32_t bytesPerSample;
        std::uint32_t sampleType;
    };
    // Channels are summed over the tracks, so two mono tracks must look like one stereo track.
    const Case cases[] = {
        {"one stereo 24-bit track", {{2, 24}}, 2, 3, AudioHandler::kSigned24},
        {"two mono 16-bit tracks", {{1, 16}, {1, 16}}, 2, 2, AudioHandler::kSigned16},
        {"one 4-channel 16-bit track", {{4, 16}}, 4, 2, AudioHandler::kSigned16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 25 edit units make the one second that the total of 48000 below stands on.
        VexiloFixtures::FixtureSpec spec = VexiloFixtures::LongGop(25);
        spec.sound = c.tracks;
        AudioHandler handler;
        ASSERT_EQ(Describe(spec, handler, 77), hostsdk::kResultSuccess);

        EXPECT_EQ(handler.PositionMode(), 0u);
        EXPECT_EQ(handler.BlockChannels(), c.channels);
        EXPECT_EQ(handler.OutputChannels(), c.channels);
        // One entry of -1 per channel, with the map itself switched off.
        EXPECT_EQ(handler.ChannelMap(), std::vector<std::int32_t>(c.channels, -1));
        EXPECT_FALSE(handler.IsChannelMapEnabled());
        EXPECT_EQ(handler.TotalFrames(), 48000);  // one second at 48 kHz
        EXPECT_EQ(handler.BytesPerSample(), c.bytesPerSample);
        EXPECT_EQ(handler.GetSampleType(), c.sampleType);
        // Blocks of 32768 sample frames.
        EXPECT_EQ(handler.RawBufferBytes(), std::size_t{c.channels} * c.bytesPerSample * 32768);
        EXPECT_EQ(handler.BlockFrames(), 32768);
        // Capacity counts single samples, not bytes: 65536 for two channels at either width.
        EXPECT_EQ(handler.BlockCapacity(), static_cast<std::int32_t>(c.channels) * 32768);
        EXPECT_EQ(handler.BlockStart(), Vexilo::AudioHandler::kNoBlockStart);
        EXPECT_EQ(handler.CurrentPosition(), -1);

        // The host's cache: its three suites, the record's tag and an identity of
        // 36 lower-case characters.
        EXPECT_TRUE(handler.IsCacheEnabled());
        EXPECT_EQ(handler.VrastSuite(), &mVrast);
        EXPECT_EQ(handler.VrastCreatorSuite(), &mVrastCreator);
        EXPECT_EQ(handler.VrastCacheSuite(), &mVrastCache);
        // 77 is the persistent tag that Describe wrote into the info record.
        EXPECT_EQ(handler.CacheTag(), 77);
        // Read as a C string, so the length check also needs the terminator to be in the right
        // place.
        const std::string identity(handler.GetCacheIdentity().data());
        EXPECT_EQ(identity.size(), 36u);
        EXPECT_EQ(identity.find_first_not_of("0123456789abcdef-"), std::string::npos) << identity;
    }
}

// Without sound the request leaves the handler as it was.
TEST_F(AudioHandlerConfiguration, VideoWithoutSoundLeavesTheHandlerAlone)
{
    AudioHandler handler;
    // The two zeros ask for a clip without sound. The request must still succeed, so the unchanged
    // handler is not just the result of an early failure.
    ASSERT_EQ(Describe(VexiloFixtures::LongGop(25, VexiloFixtures::IndexPlace::Footer, 0, 0), handler, 77),
              hostsdk::kResultSuccess);
    EXPECT_EQ(handler.TotalFrames(), -1);
    EXPECT_EQ(handler.PositionMode(), 0xFFFFFFFFu);
    EXPECT_EQ(handler.BlockFrames(), -1);
    EXPECT_FALSE(handler.IsCacheEnabled());
}

TEST(AudioHandlerSetupTest, BlockBytesWithoutSampleLayoutHoldNoFrames)
{
    AudioHandler handler;
    handler.SetBytesPerSample(2);
    // With no channels a sample frame has no size, so 65536 bytes must give 0 frames rather than a
    // division by zero.
    handler.SetBlockBytes(65536);  // no channels yet
    EXPECT_EQ(handler.BlockFrames(), 0);
    EXPECT_EQ(handler.BlockCapacity(), 0);
}

// One row: the sample class, the bytes per sample, and the type expected for that pair.
struct FormatCase {
    std::uint32_t sampleClass;
    std::uint32_t bytes;
    std::uint32_t answer;
};

TEST(AudioHandlerSetupTest, SampleFormatFromClassAndSize)
{
    // Class 0 answers 2 to 5 for one to four bytes, while two bytes of class 3 answer 8, so
    // neither value alone decides the type.
    const FormatCase cases[] = {
        {0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 14}, {1, 4, 6}, {1, 8, 7}, {1, 2, 14}, {2, 3, 12},
        {3, 1, 1}, {3, 2, 8}, {3, 3, 9}, {3, 4, 10}, {3, 8, 14}, {4, 4, 11}, {4, 8, 14}, {7, 2, 14},
    };
    for (const FormatCase& c : cases) {
        // A new handler per row, so that a refused pair is compared with the starting type, 3, and
        // not with the previous row's.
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
    // std::end of the array includes the terminator, so 37 characters are copied for an identity
    // of 36.
    std::copy(std::begin(text), std::end(text), identity.begin());
    // Three separate variables give three different addresses, which would show suites stored in
    // the wrong order.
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
