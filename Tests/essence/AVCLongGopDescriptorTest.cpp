/*
 * Checks how a long-GOP AVC coding label becomes a descriptor, first from the label alone and then
 * with a first frame to read. CameraFrame builds that frame in memory, PictureInfo supplies the
 * label and picture size, and Choose runs the selection against a HostRecord. The tests then look
 * at the descriptor's fields, the codec subtype found in the host record, and the counters in the
 * memory support that show whether the frame was touched.
 */
#include <gtest/gtest.h>

#include "FakeSupport.h"
#include "SelectionFixture.h"
#include "fixtures/AvcSamples.h"
#include "hostsdk/PixelFormats.h"

using EssenceTest::Choose;
using EssenceTest::KindOf;
using EssenceTest::PictureInfo;

namespace {

constexpr const char* kHigh = "06.0e.2b.34.04.01.01.0d.04.01.02.02.01.31.40.01";
constexpr const char* kHigh10 = "06.0e.2b.34.04.01.01.0d.04.01.02.02.01.31.50.01";
constexpr const char* kHigh422 = "06.0e.2b.34.04.01.01.0d.04.01.02.02.01.31.60.01";

// A camera's first frame at 1920x1080: a recovery-point SEI and an HRD bit rate
// of 35999744 bit/s (8789 << 12).
EssenceTest::MemorySupport CameraFrame(std::size_t padding = 64)
{
    VexiloFixtures::SpsRecipe sps;
    // 120 x 68 macroblocks make 1920x1088, and cropping 4 units of 2 lines takes off the 8 extra
    // lines to leave 1080.
    sps.widthMbs = 120;
    sps.heightMapUnits = 68;
    sps.cropBottom = 4;
    sps.timing = std::make_pair(1u, 50u);
    // The recipe holds the rate value minus one: (8788 + 1) << (6 + 6) is 35999744.
    sps.nalHrd = VexiloFixtures::HrdRecipe{8788, 6, 1};
    EssenceTest::MemorySupport support;
    support.mBytes = VexiloFixtures::AvcFirstFrame(sps, 4, true, padding);
    support.mFrames.push_back({0, support.mBytes.size()});
    return support;
}

TEST(AVCLongGopDescriptor, SubtypeTextAndStreams)
{
    for (const auto& [label, subtype, text] :
         {std::tuple{kHigh, "avl0", u"H.264/MPEG-4 AVC Long GOP High Profile 4:2:0 Unconstrained Coding\n"},
          std::tuple{kHigh10, "av10", u"H.264/MPEG-4 AVC Long GOP High 10 Profile 4:2:0 Unconstrained Coding\n"},
          std::tuple{kHigh422, "avl2", u"AVC Long GOP High 4:2:2 Profile 10-bit Unconstrained Coding\n"}}) {
        SCOPED_TRACE(label);
        EssenceTest::HostRecord host;
        // No support is passed here, so the text stops after the profile line that comes from the
        // label.
        auto d = Choose(PictureInfo(label, 1280, 720), host);
        ASSERT_EQ(KindOf(d), "AVCLongGopEssenceDescriptor");
        EXPECT_EQ(Vexilo::CodecTagText(host.Image().CodecSubtype()), subtype);
        EXPECT_EQ(d->mAnalysisText, text);
        EXPECT_EQ(d->mCodecTag, Vexilo::CodecTag("avc "));
        EXPECT_TRUE(d->IsLongGOP());
        EXPECT_EQ(d->mPixelFormat, hostsdk::PixelFormat("v211"));
        const std::vector<Vexilo::StreamFormat> streams = {{1280, 720, Vexilo::PixelFormatCode("@MIX")},
                                                           {1280, 720, Vexilo::PixelFormatCode("@NFO")},
                                                           {1280, 720, Vexilo::PixelFormatCode("@AVG")}};
        EXPECT_EQ(d->mStreamFormats, streams);
    }
}

TEST(AVCLongGopDescriptor, HDFirstFrameGivesFamilyAndClass)
{
    EssenceTest::MemorySupport support = CameraFrame();
    EssenceTest::HostRecord host;
    auto d = Choose(PictureInfo(kHigh422, 1920, 1080), host, &support);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->mAvcBitstreamKind, 1);
    // 35.999744 Mbit/s is rounded to 36; cutting the fraction off would give 35.
    EXPECT_EQ(d->mAvcClass, 36);
    EXPECT_EQ(d->mAnalysisText,
              u"AVC Long GOP High 4:2:2 Profile 10-bit Unconstrained Coding\nSony bitstream format\nClass 36\n");
    EXPECT_FALSE(d->GetHeaderBuffer());
}

// Only 1920x1080 and 1280x720 are classified, and a first frame of 5 MiB or
// more is not read.
TEST(AVCLongGopDescriptor, OtherSizesAndLargeFramesAreNotClassified)
{
    EssenceTest::MemorySupport support = CameraFrame();
    EssenceTest::HostRecord host;
    auto d = Choose(PictureInfo(kHigh, 1440, 1080), host, &support);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->mAvcBitstreamKind, 0);
    EXPECT_TRUE(support.mReadCounts.empty());
    // The picture size rules the file out before the support is even asked where the first frame
    // lies.
    EXPECT_EQ(support.mFrameInfoCalls, 0);

    // The padding alone is 5 * 1024 * 1024 = 5242880 bytes, so with the parameter sets and slices
    // added the frame is past the limit.
    EssenceTest::MemorySupport large = CameraFrame(5242880);
    d = Choose(PictureInfo(kHigh, 1920, 1080), host, &large);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->mAvcBitstreamKind, 0);
    EXPECT_TRUE(large.mReadCounts.empty());
    EXPECT_EQ(d->mAnalysisText, u"H.264/MPEG-4 AVC Long GOP High Profile 4:2:0 Unconstrained Coding\n");

    // A frame that cannot be read leaves the file accepted without the text.
    EssenceTest::MemorySupport failing = CameraFrame();
    failing.mFailReads = true;
    EXPECT_TRUE(Choose(PictureInfo(kHigh, 1920, 1080), host, &failing));
}

}  // namespace
