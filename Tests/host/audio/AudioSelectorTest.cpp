// Selector 25 in process: blocks come back from the host's frame cache through
// later requests and later file-information requests, and never from another
// clip's.
#include <gtest/gtest.h>

#include "HostAudioSession.h"
#include "support/TestMedia.h"
#include "testhost/VrastCacheSuiteHost.h"

namespace {

using VexiloHost::VrastCacheSuiteHost;
using VexiloTest::MediaPath;

class AudioSelector : public VexiloTest::AudioHostTest {
protected:
    static std::size_t Hits() { return VrastCacheSuiteHost::Instance().Stats().hits; }
};

TEST_F(AudioSelector, FullBlocksAreFoundAgainAfterAnotherFileInformationRequest)
{
    const std::string path = MediaPath("mpeg2/bmx_mpeg2_576i_index_footer_only.mxf").string();
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no shared media";
    VexiloTest::HostAudioSession session(*mHost, path);
    ASSERT_TRUE(session.Info().hasAudio);
    std::int32_t answer = -1;
    const auto first = session.Read(0, 32768 * 2, 32768, answer);
    ASSERT_EQ(answer, 0);
    const std::size_t before = Hits();
    const auto again = session.Read(0, 32768, 32768, answer);
    ASSERT_EQ(answer, 0);
    EXPECT_EQ(Hits(), before + 1);
    EXPECT_TRUE(std::equal(again[0].begin(), again[0].end(), first[0].begin()));

    // The host asks for the file information again: the clip keeps its cache
    // identity, so the blocks it filed are still its own.
    ASSERT_EQ(session.DescribeAgain(), 0);
    const auto afterInfo = session.Read(32768, 32768, 32768, answer);
    ASSERT_EQ(answer, 0);
    EXPECT_EQ(Hits(), before + 2);
    EXPECT_TRUE(std::equal(afterInfo[0].begin(), afterInfo[0].end(), first[0].begin() + 32768));
}

TEST_F(AudioSelector, AnotherClipNeverGetsTheseBlocks)
{
    // Two clips with blocks at the same places, of the same size and tag: each
    // reads its own samples.
    const std::string a = MediaPath("mpeg2/mpeg2_420_longgop_320x240.mxf").string();
    const std::string b = MediaPath("mpeg2/bmx_mpeg2_576i_index_footer_only.mxf").string();
    if (!std::filesystem::exists(a) || !std::filesystem::exists(b))
        GTEST_SKIP() << "no shared media";
    std::int32_t answer = -1;
    std::vector<std::vector<float>> fromA, fromB;
    {
        VexiloTest::HostAudioSession first(*mHost, a);
        fromA = first.Read(0, 32768, 32768, answer);
        ASSERT_EQ(answer, 0);
    }
    const std::size_t before = Hits();
    VexiloTest::HostAudioSession second(*mHost, b);
    fromB = second.Read(0, 32768, 32768, answer);
    ASSERT_EQ(answer, 0);
    EXPECT_EQ(Hits(), before);
    EXPECT_NE(fromA[0], fromB[0]);
    // A fresh importer of the same clip as well: its identity is its own.
    VexiloTest::HostAudioSession again(*mHost, a);
    const auto fromAgain = again.Read(0, 32768, 32768, answer);
    EXPECT_EQ(fromAgain[0], fromA[0]);
    EXPECT_EQ(Hits(), before);
}

}  // namespace
