#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FrameSession.h"
#include "MediaFrames.h"
#include "hostsdk/ResultCodes.h"
#include "support/TestMedia.h"
#include "testhost/BasicSuiteHost.h"
#include "testhost/TestHost.h"

namespace {

using DecodeTest::FrameSession;

class SynchronousFramesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VexiloHost::BasicSuiteHost::Instance().Reset();
        mHost = std::make_unique<VexiloHost::TestHost>();
        DecodeTest::EventLog::Instance().Offer(*mHost);
        DecodeTest::EventLog::Instance().Clear();
        ASSERT_EQ(mHost->Init(), hostsdk::kResultInitSucceeded);
    }
    void TearDown() override
    {
        mHost->Shutdown();
        mHost.reset();
    }
    std::unique_ptr<VexiloHost::TestHost> mHost;
};

TEST_F(SynchronousFramesTest, LongGOPFramesEqualTheReference)
{
    const std::string media = "mpeg2/mpeg2_420_longgop_320x240.mxf";
    const std::vector<std::string> reference = QuenzaTest::ReferenceMD5s(media, "native");
    FrameSession session(*mHost, VexiloTest::MediaPath(media));
    ASSERT_TRUE(session.Described());
    for (std::size_t i = 0; i < reference.size(); ++i)
        EXPECT_EQ(session.FrameMD5(static_cast<std::int64_t>(i), "yuv420p"), reference[i]) << "frame " << i;
}

}  // namespace
