/*
 * Checks the two MPEG-4 kinds, simple and studio profile, on made-up picture descriptions. The
 * simple kind is accepted without a frame source. The studio kind also wants a CDCI or RGBA
 * descriptor and, where a frame can be located, reads it to fill the header buffer; the frame
 * index and the bit rate are checked along with it. StudioFrames supplies those bytes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "FakeSupport.h"
#include "SelectionFixture.h"
#include "hostsdk/PixelFormats.h"

using EssenceTest::Choose;
using EssenceTest::KindOf;
using EssenceTest::PictureInfo;

namespace {

constexpr const char* kSimple = "06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.02.04";
constexpr const char* kStudio = "06.0e.2b.34.04.01.01.03.04.01.02.02.01.20.10.03";

TEST(MPEG4SimpleDescriptor, ProxyLongGop)
{
    EssenceTest::HostRecord host;
    auto d = Choose(PictureInfo(kSimple, 640, 360), host);
    ASSERT_EQ(KindOf(d), "MPEG4_SimpleEssenceDescriptor");
    EXPECT_TRUE(d->IsLongGOP());
    EXPECT_TRUE(d->IsProxy());
    EXPECT_EQ(d->mCodecTag, Vexilo::CodecTag("mpg4"));
    EXPECT_EQ(d->mPixelFormat, hostsdk::PixelFormat("yuy2"));
    EXPECT_EQ(Vexilo::CodecTagText(host.Image().CodecSubtype()), "MPEG");
    EXPECT_EQ(d->mAnalysisText, u"MPEG4 Simple\n");
    // Under another register version the label is the same coding, without the text.
    d = Choose(PictureInfo("06.0e.2b.34.04.01.01.0d.04.01.02.02.01.20.02.04", 640, 360), host);
    ASSERT_EQ(KindOf(d), "MPEG4_SimpleEssenceDescriptor");
    EXPECT_EQ(d->mAnalysisText, u"");
}

EssenceTest::MemorySupport StudioFrames(std::size_t size, std::size_t frames)
{
    // One entry covers the whole run of frames, as in clip wrapping. The bytes step by 7 modulo
    // 256, so a copy taken from a wrong offset shows up in the memcmp unless it is off by a
    // multiple of 256.
    EssenceTest::MemorySupport support;
    for (std::size_t i = 0; i < frames * size; ++i)
        support.mBytes.push_back(static_cast<std::uint8_t>(i * 7));
    support.mFrames.push_back({0, frames * size});
    return support;
}

TEST(MPEG4StudioProfileDescriptor, ColourSpaceFromTheDescriptor)
{
    for (const bool rgba : {false, true}) {
        SCOPED_TRACE(rgba);
        EssenceTest::MemorySupport support = StudioFrames(1000, 1);
        Vexilo::EssenceDescriptorInfo info = PictureInfo(kStudio, 3840, 2160);
        (rgba ? info.mPicture.mIsRGBA : info.mPicture.mIsCDCI) = true;
        EssenceTest::HostRecord host;
        // With a duration of one edit unit the 1000-byte element is a single frame, hence a rate
        // of 1000 * 25 * 8 = 200000 bit/s and a header of 1000 bytes.
        Vexilo::EssenceTrackTiming timing;
        timing.mHasSequence = true;
        timing.mDuration = 1;
        auto d = Choose(info, host, &support, timing);
        ASSERT_EQ(KindOf(d), "MPEG4StudioProfile_EssenceDescriptor");
        EXPECT_EQ(d->mCodecTag, Vexilo::CodecTag("sstp"));
        EXPECT_EQ(d->mPixelFormat, rgba ? hostsdk::PixelFormat("Xrgb") : hostsdk::PixelFormat("v211"));
        EXPECT_EQ(d->mAnalysisText, rgba ? u"MPEG4 Studio Profile\nSQ 444 RGB\n" : u"MPEG4 Studio Profile\nSQ 422\n");
        EXPECT_EQ(d->mBitRate, 1000u * 25 * 8);
        ASSERT_TRUE(d->GetHeaderBuffer());
        ASSERT_EQ(d->GetHeaderBuffer()->Size(), 1000u);
        EXPECT_EQ(std::memcmp(d->GetHeaderBuffer()->Buffer(), support.mBytes.data(), 1000), 0);
        ASSERT_TRUE(d->GetRawFrameIndex());
        // Sizes halve from the 3840x2160 picture down to an eighth, and the full size itself is
        // not in the list.
        const std::vector<Vexilo::StreamFormat> reduced = {
            {1920, 1080, d->mPixelFormat}, {960, 540, d->mPixelFormat}, {480, 270, d->mPixelFormat}};
        EXPECT_EQ(d->mStreamFormats, reduced);
    }
}

TEST(MPEG4StudioProfileDescriptor, DeclinedWithoutACdciOrRgbaDescriptorOrAReadableFrame)
{
    EssenceTest::HostRecord host;
    EssenceTest::MemorySupport support = StudioFrames(1000, 1);
    // The frame is readable here, so the missing picture descriptor is the reason for the refusal.
    EXPECT_FALSE(Choose(PictureInfo(kStudio, 1920, 1080), host, &support));
    Vexilo::EssenceDescriptorInfo info = PictureInfo(kStudio, 1920, 1080);
    info.mPicture.mIsCDCI = true;
    support.mFailReads = true;
    EXPECT_FALSE(Choose(info, host, &support));
    // Without a located frame there is nothing to read: accepted, without header.
    auto d = Choose(info, host);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->GetHeaderBuffer());
    EXPECT_FALSE(d->GetRawFrameIndex());
}

}  // namespace
