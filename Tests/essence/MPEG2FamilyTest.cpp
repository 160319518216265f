/*
 * Feeds hand-made MPEG-2 picture descriptions to the descriptor selection and checks which kind
 * accepts them and what it reports. A test starts from PictureInfo or D10Info, changes the fields
 * under test and calls Choose with a HostRecord. Codec tag, bit rate, pixel format and text come
 * back on the returned descriptor, while raster, pixel aspect and subtype are written to the host
 * record. An empty return means that no kind took the input. The IMX tests also pass an in-memory
 * frame source, because that kind may read frame 0 to learn the bit rate.
 */
#include <gtest/gtest.h>

#include "FakeSupport.h"
#include "MXF/SDK/Analyzers/MPEG2VideoEssenceAnalyzer.h"
#include "SelectionFixture.h"
#include "brellcore/debug/DebugDatabase.h"
#include "essence/IMXEssenceDescriptor.h"
#include "fixtures/Mpeg2Samples.h"

using EssenceTest::Choose;
using EssenceTest::KindOf;
using EssenceTest::PictureInfo;
using MXF::SDK::Types::Rational;
using Vexilo::CodecTag;
using Vexilo::PixelFormatCode;

namespace {

// The two 4:2:2 long-GOP labels differ in byte 14 alone, 04 against 02, and are told apart by the
// text 422 or 422P. The IMX labels differ in the last byte, where 01 gives IMX 50 and 05 gives IMX
// 30.
constexpr const char* k422LongGop = "06.0e.2b.34.04.01.01.03.04.01.02.02.01.04.03.00";
constexpr const char* k422PLongGop = "06.0e.2b.34.04.01.01.03.04.01.02.02.01.02.03.00";
constexpr const char* k420MPML = "06.0e.2b.34.04.01.01.03.04.01.02.02.01.01.11.00";
constexpr const char* kIFrame = "06.0e.2b.34.04.01.01.03.04.01.02.02.01.04.02.00";
constexpr const char* kIMX50 = "06.0e.2b.34.04.01.01.01.04.01.02.02.01.02.01.01";
constexpr const char* kIMX30 = "06.0e.2b.34.04.01.01.01.04.01.02.02.01.02.01.05";

struct SubtypeCase {
    std::uint32_t width, height;
    Rational rate;
    std::uint32_t bitRate;
    std::optional<std::uint8_t> signalStandard;
    const char* subtype;
};

class HD422Subtype : public ::testing::TestWithParam<SubtypeCase> {};

TEST_P(HD422Subtype, FromRasterRateAndBitRate)
{
    const SubtypeCase& c = GetParam();
    Vexilo::EssenceDescriptorInfo info = PictureInfo(k422LongGop, c.width, c.height, c.rate);
    info.mPicture.mIsMPEG2Video = true;
    info.mPicture.mBitRate = c.bitRate;
    info.mPicture.mSignalStandard = c.signalStandard;
    EssenceTest::HostRecord host;
    auto d = Choose(info, host);
    ASSERT_EQ(KindOf(d), "MPEG2_422EssenceDescriptor");
    EXPECT_EQ(Vexilo::CodecTagText(host.Image().CodecSubtype()), c.subtype);
    EXPECT_EQ(d->mCodecTag, CodecTag("mpg2"));
    EXPECT_TRUE(d->IsLongGOP());
    EXPECT_EQ(d->mBitRate, c.bitRate);
    EXPECT_EQ(d->mAnalysisText, u"MPEG-2 422 Long-GOP\n");
}

// The last three rows break one condition at a time: 720 lines at 25 frames, 35 instead of 50
// Mbit/s, and signal standard 5 at an otherwise accepted raster. They must fall back to the plain
// MPEG subtype and still be chosen as the same kind.
INSTANTIATE_TEST_SUITE_P(
    Rasters, HD422Subtype,
    ::testing::Values(SubtypeCase{1920, 1080, {30000, 1001}, 50000000, {}, "xd5b"},
                      SubtypeCase{1920, 1080, {24000, 1001}, 50000000, {}, "xd5b"},
                      SubtypeCase{1920, 1080, {25, 1}, 50000000, {}, "xd5c"},
                      SubtypeCase{1920, 1080, {25, 1}, 50000000, 0, "xd5c"},
                      SubtypeCase{1280, 720, {50, 1}, 50000000, {}, "xd5a"},
                      SubtypeCase{1280, 720, {60000, 1001}, 50000000, {}, "xd59"},
                      SubtypeCase{1280, 720, {25, 1}, 50000000, {}, "MPEG"},
                      SubtypeCase{1920, 1080, {25, 1}, 35000000, {}, "MPEG"},
                      SubtypeCase{1920, 1080, {25, 1}, 50000000, 5, "MPEG"}));

TEST(MPEG2_422, PixelFormatBySize)
{
    // The width stays at 720, so height alone moves the format: 576 lines still give yuy2 and 608
    // already give yuy3, which puts the switch somewhere between these two.
    for (const auto& [height, format] : {std::pair{576u, "yuy2"}, std::pair{608u, "yuy3"}, std::pair{1080u, "yuy3"}}) {
        EssenceTest::HostRecord host;
        auto d = Choose(PictureInfo(k422PLongGop, 720, height), host);
        ASSERT_TRUE(d);
        EXPECT_EQ(Vexilo::PixelFormatText(d->mPixelFormat), format) << height;
        EXPECT_EQ(d->mAnalysisText, u"MPEG-2 422P Long-GOP\n");
    }
}

// That maker's OP-Atom 4:2:2 and D-10 files are left to later kinds; none lists
// their labels, so they find no kind.
TEST(MPEG2_422, AvidOPAtomFilesAreDeclined)
{
    for (const char* label : {k422LongGop, kIMX50}) {
        Vexilo::EssenceDescriptorInfo info = PictureInfo(label, 720, 576);
        info.mPicture.mIsMPEG2Video = true;
        info.mOperationalPatternKind = 1;
        info.mCompanyName = u"Avid Technology, Inc.";
        EssenceTest::HostRecord host;
        EXPECT_FALSE(Choose(info, host)) << label;
        // Label and company name stay as they were; changing the pattern kind from 1 to 2 is
        // enough to have the file accepted.
        info.mOperationalPatternKind = 2;
        EXPECT_TRUE(Choose(info, host)) << label;
    }
}

TEST(MPEG2_420, StreamFormatsAndPixelFormat)
{
    // The first two rows have no coded content type, so the frame layout decides: 1 gives yv17 and
    // 0 gives yvi7. The last two set both, in contradiction, and the content type wins.
    struct {
        std::uint8_t layout;
        std::optional<std::uint8_t> contentType;
        const char* format;
    } cases[] = {{1, {}, "yv17"}, {0, {}, "yvi7"}, {1, 2, "yvi7"}, {0, 1, "yv17"}};
    for (const auto& c : cases) {
        Vexilo::EssenceDescriptorInfo info = PictureInfo(k420MPML, 720, 288);
        info.mPicture.mFrameLayout = c.layout;
        info.mPicture.mIsMPEG2Video = true;
        info.mPicture.mCodedContentType = c.contentType;
        info.mPicture.mBitRate = 8000000;
        EssenceTest::HostRecord host;
        auto d = Choose(info, host);
        ASSERT_EQ(KindOf(d), "MPEG2_420EssenceDescriptor");
        EXPECT_EQ(Vexilo::PixelFormatText(d->mPixelFormat), c.format);
        EXPECT_EQ(d->mBitRate, 8000000u);
        // With layout 1 the stored height is that of one field, so 288 lines become 576 in the
        // stream formats. This holds even in the row {1, 2}, where the content type overrides the
        // layout for the pixel format.
        const std::uint32_t height = c.layout == 1 ? 576 : 288;
        EXPECT_EQ(d->mStreamFormats, (std::vector<Vexilo::StreamFormat>{{720, height, PixelFormatCode("@MIX")},
                                                                         {720, height, PixelFormatCode("@M40")}}));
    }
}

TEST(MPEG2_420, AncFormatOnlyWithSmartRenderAndAncData)
{
    Vexilo::EssenceDescriptorInfo info = PictureInfo(k420MPML, 720, 576);
    info.mHasAncDataDescriptor = true;
    EssenceTest::HostRecord host;
    EXPECT_EQ(Choose(info, host)->mStreamFormats.size(), 2u);
    // Instance() returns one shared object, so the entry outlasts the call and reaches other tests
    // in the process; the last statement sets it back to false.
    brellcore::debug::DebugDatabase::Instance().SetEntry("CaptioningSmartRender", "true");
    auto d = Choose(info, host);
    ASSERT_EQ(d->mStreamFormats.size(), 3u);
    EXPECT_EQ(d->mStreamFormats[2].mFormat, PixelFormatCode("@ANC"));
    // The setting is still on here, so the return to two formats shows that the ancillary
    // descriptor is needed as well.
    info.mHasAncDataDescriptor = false;
    EXPECT_EQ(Choose(info, host)->mStreamFormats.size(), 2u);
    brellcore::debug::DebugDatabase::Instance().SetEntry("CaptioningSmartRender", "false");
}

TEST(MPEG2_420, AnalysisTextOfEachLabel)
{
    // Two labels share the MPH14 text: 05.03.00 under version byte 03 and 05.02.00 under 08. The
    // last row is accepted but has no text, so an empty text must not be read as a refusal.
    const struct {
        const char* label;
        const char16_t* text;
    } cases[] = {
        {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.03.00.00", u"MPEG-2 420 MPHL Base\n"},
        {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.03.02.00", u"MPEG-2 420 MPHL I-Frame\n"},
        {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.03.03.00", u"MPEG-2 420 MPHL\n"},
        {"06.0e.2b.34.04.01.01.03.04.01.02.02.01.05.03.00", u"MPEG-2 420 MPH14\n"},
        {"06.0e.2b.34.04.01.01.08.04.01.02.02.01.05.02.00", u"MPEG-2 420 MPH14\n"},
        {"06.0e.2b.34.04.01.01.03.0e.06.41.02.01.05.03.01", u"MPEG-2 420 MPH14 Overcrank\n"},
        {"06.0e.2b.34.04.01.01.08.04.01.02.02.01.05.00.00", u""},
    };
    for (const auto& c : cases) {
        EssenceTest::HostRecord host;
        auto d = Choose(PictureInfo(c.label, 1440, 1080), host);
        ASSERT_TRUE(d) << c.label;
        EXPECT_EQ(d->mAnalysisText, c.text) << c.label;
    }
}

TEST(MPEG2_IFrame, BitRateTextAndSubsampling)
{
    // The rate is rounded to the nearest megabit with halves going up: 500000 gives 1 and 499999
    // gives 0. The last row is the largest 32-bit value; adding 500000 to it in 32 bits would wrap
    // to 499999 and print 0, where 4294.97 must print 4295.
    const struct {
        std::uint32_t bitRate;
        const char16_t* megabits;
    } cases[] = {{50000000, u"50"}, {500000, u"1"}, {499999, u"0"}, {4294967295u, u"4295"}};
    for (const auto& c : cases) {
        Vexilo::EssenceDescriptorInfo info = PictureInfo(kIFrame, 1920, 1080);
        info.mPicture.mIsMPEG2Video = true;
        info.mPicture.mBitRate = c.bitRate;
        info.mPicture.mHorizontalSubsampling = 2;
        info.mPicture.mVerticalSubsampling = 1;
        EssenceTest::HostRecord host;
        auto d = Choose(info, host);
        ASSERT_EQ(KindOf(d), "MPEG2_IFrameEssenceDescriptor");
        EXPECT_EQ(d->mAnalysisText,
                  u"MPEG-2 High Level Intra-Frame\nBitrate: " + std::u16string(c.megabits) + u" Mbps\n");
        EXPECT_EQ(d->mCodecTag, CodecTag("mp2i"));
        EXPECT_EQ(Vexilo::PixelFormatText(d->mPixelFormat), "yuy3");
        EXPECT_FALSE(d->IsLongGOP());
    }
    // Same label and raster as the accepted cases, now with 2/2 subsampling in place of 2/1. The
    // 4:2:0 kind may not pick the file up either, so Choose returns nothing.
    Vexilo::EssenceDescriptorInfo info = PictureInfo(kIFrame, 1920, 1080);
    info.mPicture.mIsMPEG2Video = true;
    info.mPicture.mHorizontalSubsampling = 2;
    info.mPicture.mVerticalSubsampling = 2;
    EssenceTest::HostRecord host;
    EXPECT_FALSE(Choose(info, host)) << "4:2:0 under the 4:2:2 intra label";
    info.mPicture.mHorizontalSubsampling.reset();
    info.mPicture.mVerticalSubsampling.reset();
    EXPECT_FALSE(Choose(info, host)) << "subsampling absent counts as 1/1";
}

// A D-10 picture stored 304 lines per field and shown as 288, 720 wide.
Vexilo::EssenceDescriptorInfo D10Info(const char* label)
{
    Vexilo::EssenceDescriptorInfo info = PictureInfo(label, 720, 304);
    info.mPicture.mFrameLayout = 1;
    info.mPicture.mDisplayWidth = 720;
    info.mPicture.mDisplayHeight = 288;
    info.mPicture.mAspectRatio = Rational(4, 3);
    info.mSoundEssenceContainer = EssenceTest::Label("06.0e.2b.34.04.01.01.01.0d.01.03.01.02.01.01.01");
    return info;
}

// Frame 0 of a D-10 file: a real MPEG-2 intra picture with its sequence header.
EssenceTest::MemorySupport D10Support(std::uint64_t declaredSize = 0)
{
    EssenceTest::MemorySupport support;
    const auto& frame = VexiloFixtures::IntraFrames().front().bytes;
    // The frame starts at 64 and not at 0, so that a reader which ignores the offset meets zeros
    // in place of a sequence header.
    support.mBytes.assign(64, 0);
    support.mBytes.insert(support.mBytes.end(), frame.begin(), frame.end());
    // Zero asks for the true frame size. A larger declared size is backed by memory up to
    // kMaxAnalysedFrameBytes and no further, which lets a test claim gigabytes without allocating
    // them.
    const std::uint64_t size = declaredSize ? declaredSize : frame.size();
    if (support.mBytes.size() < 64 + std::min<std::uint64_t>(size, Vexilo::IMXEssenceDescriptor::kMaxAnalysedFrameBytes))
        support.mBytes.resize(64 + std::min<std::uint64_t>(size, Vexilo::IMXEssenceDescriptor::kMaxAnalysedFrameBytes));
    support.mFrames = {{64, size}};
    return support;
}

std::uint64_t FixtureFrameBitRate()
{
    // The expected rate is read from the same picture that D10Support serves, so no number is
    // fixed here. The preload result is checked with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    const auto& frame = VexiloFixtures::IntraFrames().front().bytes;
    MXF::SDK::Analyzers::MPEG2VideoEssenceAnalyzer analyzer(frame.data(), frame.size());
    EXPECT_TRUE(analyzer.preload());
    return analyzer.bitRate();
}

TEST(IMX, RecordValuesFlagsAndBitRateFromFrameZero)
{
    EssenceTest::MemorySupport support = D10Support();
    EssenceTest::HostRecord host;
    auto d = Choose(D10Info(kIMX30), host, &support);
    ASSERT_EQ(KindOf(d), "IMXEssenceDescriptor");
    EXPECT_EQ(host.Image().Width(), 720);
    EXPECT_EQ(host.Image().Height(), 576) << "stored 304 lines per field shown as 288";
    EXPECT_EQ(host.Image().FieldType(), 1);
    // 720x576 shown at 4:3 gives 4/3 * 576 / 720 = 16/15, worked out from the 576 shown lines and
    // not the 608 stored ones.
    EXPECT_EQ(host.Image().PixelAspectNumerator(), 16);
    EXPECT_EQ(host.Image().PixelAspectDenominator(), 15);
    EXPECT_EQ(d->mCodecTag, CodecTag("mp2i"));
    EXPECT_EQ(Vexilo::PixelFormatText(d->mPixelFormat), "yuy2");
    EXPECT_TRUE(d->HasD10Audio());
    EXPECT_FALSE(d->IsLongGOP());
    EXPECT_EQ(d->mFirstFrameFileOffset, 64u);
    EXPECT_EQ(d->mBitRate, FixtureFrameBitRate());
    EXPECT_EQ(d->mAnalysisText, u"IMX 30\n");
    EXPECT_TRUE(host.GuardsIntact());
}

TEST(IMX, SoundOfOtherContainersIsNotD10Audio)
{
    EssenceTest::MemorySupport support = D10Support();
    Vexilo::EssenceDescriptorInfo info = D10Info(kIMX50);
    info.mSoundEssenceContainer = EssenceTest::Label("06.0e.2b.34.04.01.01.01.0d.01.03.01.02.06.01.00");
    EssenceTest::HostRecord host;
    auto d = Choose(info, host, &support);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->HasD10Audio());
    EXPECT_EQ(d->mAnalysisText, u"IMX 50\n");
    info.mSoundEssenceContainer.reset();
    EXPECT_FALSE(Choose(info, host, &support)->HasD10Audio());
}

// For clip-wrapped essence the first element is the whole clip; only the start
// of it is read to find the sequence header.
TEST(IMX, ClipWrappedFirstElementIsReadOnlyInPart)
{
    // The widening to 64 bits must come before the shift, as 6 GiB is 6442450944 and does not fit
    // in 32 bits.
    const std::uint64_t wholeClip = std::uint64_t(6) << 30;
    EssenceTest::MemorySupport support = D10Support(wholeClip);
    EssenceTest::HostRecord host;
    auto d = Choose(D10Info(kIMX50), host, &support);
    ASSERT_TRUE(d);
    ASSERT_EQ(support.mReadCounts.size(), 1u);
    EXPECT_EQ(support.mReadCounts[0], Vexilo::IMXEssenceDescriptor::kMaxAnalysedFrameBytes);
    EXPECT_EQ(d->mBitRate, FixtureFrameBitRate());
}

TEST(IMX, DeclinedWhenFrameZeroCannotBeHadWithoutAnMPEG2Descriptor)
{
    EssenceTest::MemorySupport unlocatable;
    EssenceTest::HostRecord host;
    EXPECT_FALSE(Choose(D10Info(kIMX50), host, &unlocatable));
    EXPECT_FALSE(Choose(D10Info(kIMX50), host, nullptr));
    EssenceTest::MemorySupport unreadable = D10Support();
    unreadable.mFailReads = true;
    EXPECT_FALSE(Choose(D10Info(kIMX50), host, &unreadable));

    // With an MPEG-2 video descriptor its bit rate is taken and no frame is read.
    Vexilo::EssenceDescriptorInfo info = D10Info(kIMX50);
    info.mPicture.mIsMPEG2Video = true;
    info.mPicture.mBitRate = 50000000;
    auto d = Choose(info, host, &unlocatable);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->mBitRate, 50000000u);
    // The same object also served the first call of this test, so the empty list shows that no
    // read was tried there either.
    EXPECT_TRUE(unlocatable.mReadCounts.empty());
}

TEST(IMX, NarrowerStoredWidthRewritesThePixelAspect)
{
    EssenceTest::MemorySupport support = D10Support();
    Vexilo::EssenceDescriptorInfo info = D10Info(kIMX50);
    info.mPicture.mStoredWidth = 704;
    EssenceTest::HostRecord host;
    ASSERT_TRUE(Choose(info, host, &support));
    EXPECT_EQ(host.Image().Width(), 704);
    EXPECT_EQ(host.Image().PixelAspectDenominator(), 10000);
    // 4/3 * 576 / 704 * 10000 is 10909.09, and the cast drops the fraction, so the host gets
    // 10909/10000.
    EXPECT_EQ(host.Image().PixelAspectNumerator(), static_cast<std::int32_t>(4.0 / 3.0 * 576 / 704 * 10000));

    // Without an aspect ratio the pixel aspect is not made zero.
    info.mPicture.mAspectRatio.reset();
    // The host record is used a second time and held 10909/10000 before, so 1/1 shows that the old
    // aspect does not stay behind.
    ASSERT_TRUE(Choose(info, host, &support));
    EXPECT_EQ(host.Image().Width(), 704);
    EXPECT_EQ(host.Image().PixelAspectNumerator(), 1);
    EXPECT_EQ(host.Image().PixelAspectDenominator(), 1);
}

}  // namespace
