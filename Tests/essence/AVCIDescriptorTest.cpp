#include <gtest/gtest.h>

#include <cstring>

#include "FakeSupport.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "SelectionFixture.h"
#include "essence/AVCIEssenceDescriptor.h"
#include "essence/AvcParameterSetTemplates.h"
#include "essence/H264Parser.h"
#include "fixtures/AvcSamples.h"
#include "hostsdk/PixelFormats.h"

using EssenceTest::Choose;
using EssenceTest::KindOf;
using EssenceTest::PictureInfo;

namespace {

constexpr const char* kClass50_1080p2997 = "06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.21.03";
constexpr const char* kClass50_720p50 = "06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.21.09";
constexpr const char* kClass100_1080i5994 = "06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.31.01";
constexpr const char* kClass100_1080i50 = "06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.31.02";
constexpr const char* kUnconstrained = "06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.30.01";
constexpr const char* kIntra444 = "06.0e.2b.34.04.01.01.0d.04.01.02.02.01.32.50.01";

std::int32_t SPSTableIndex(const Vexilo::EssenceDescriptor& d)
{
    return d.mDecoderParameters.GetInt("DecoderParameter_StreamSPSTableIndex").value_or(-1);
}

struct ClassCase {
    const char* label;
    std::uint32_t width, height;
    const char16_t* text;
    std::int32_t spsTableIndex;
    std::int32_t reportedWidth;
    std::int32_t aspectNumerator, aspectDenominator;
    bool indexedIntra;
};

class AvciClasses : public ::testing::TestWithParam<ClassCase> {};

TEST_P(AvciClasses, TextIndexWidthAndPixelAspect)
{
    const ClassCase& c = GetParam();
    EssenceTest::HostRecord host;
    auto d = Choose(PictureInfo(c.label, c.width, c.height), host);
    ASSERT_EQ(KindOf(d), "AVCIEssenceDescriptor");
    EXPECT_EQ(d->mAnalysisText, c.text);
    EXPECT_EQ(SPSTableIndex(*d), c.spsTableIndex);
    EXPECT_EQ(host.Image().Width(), c.reportedWidth);
    EXPECT_EQ(host.Image().PixelAspectNumerator(), c.aspectNumerator);
    EXPECT_EQ(host.Image().PixelAspectDenominator(), c.aspectDenominator);
    EXPECT_EQ((d->GetFlags() & Vexilo::kIndexedIntra) != 0, c.indexedIntra);
    EXPECT_EQ(d->mCodecTag, Vexilo::CodecTag("avci"));
    EXPECT_EQ(host.Image().CodecSubtype(), Vexilo::CodecTag("avci"));
    EXPECT_EQ(d->mPixelFormat, hostsdk::PixelFormat("v211"));
}

INSTANTIATE_TEST_SUITE_P(
    Labels, AvciClasses,
    ::testing::Values(
        // Class 50 codes 1440 of the 1920 columns it shows.
        ClassCase{kClass50_1080p2997, 1920, 1080, u"AVCI 50\n", 7, 1440, 1920, 1440, false},
        ClassCase{kClass50_720p50, 1280, 720, u"AVCI 50\n", 3, 960, 1280, 960, false},
        ClassCase{kClass100_1080i5994, 1920, 1080, u"AVCI 100\n", 19, 1920, 1, 1, false},
        ClassCase{"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.31.09", 1280, 720, u"AVCI 100\n", 13, 1280, 1280, 1280,
                  false},
        ClassCase{"06.0e.2b.34.04.01.01.0d.04.01.02.02.01.32.32.01", 1920, 1080, u"AVCI 200\n", 31, 1920, 1, 1, false},
        ClassCase{"06.0e.2b.34.04.01.01.0a.04.01.02.02.01.32.32.09", 1280, 720, u"AVCI 200\n", 25, 1280, 1280, 1280,
                  false},
        // A class-200 format the table has no row of: no index.
        ClassCase{"06.0e.2b.34.04.01.01.0d.04.01.02.02.01.32.32.05", 1920, 1080, u"AVCI 200\n", -1, 1920, 1, 1, false},
        // The descriptor's own aspect ratio (16:9 here) stays for these codings.
        ClassCase{kUnconstrained, 3840, 2160, u"AVC Unconstrained\n", -1, 3840, 3840, 3840, true},
        ClassCase{kIntra444, 4096, 2160, u"AVC Intra 444\n", -1, 4096, 3840, 4096, true}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Without an aspect ratio the descriptor of an unconstrained file gives no
// pixel aspect to rewrite: the first step's 1/1 stays rather than 0/320.
TEST(AVCIDescriptor, NoAspectRatioKeepsThePixelAspect)
{
    Vexilo::EssenceDescriptorInfo info = PictureInfo(kUnconstrained, 320, 240);
    info.mPicture.mAspectRatio.reset();
    EssenceTest::HostRecord host;
    auto d = Choose(info, host);
    ASSERT_TRUE(d);
    EXPECT_EQ(host.Image().PixelAspectNumerator(), 1);
    EXPECT_EQ(host.Image().PixelAspectDenominator(), 1);
    // Where the class forces 16:9, an absent aspect ratio is no matter.
    info.mPictureCoding = EssenceTest::Label(kClass50_1080p2997);
    d = Choose(info, host);
    EXPECT_EQ(host.Image().PixelAspectNumerator(), 426);  // 16/9 x 240 over 1440
    EXPECT_EQ(host.Image().PixelAspectDenominator(), 1440);
}

// An aspect ratio whose pixel-aspect numerator (the ratio times the height)
// does not fit the record comes from a damaged descriptor and refuses the file;
// over this wide a picture the first step's value over 10000 still fits.
TEST(AVCIDescriptor, AspectRatioBeyondTheRecordIsRefused)
{
    Vexilo::EssenceDescriptorInfo info = PictureInfo(kUnconstrained, 65535, 4);
    info.mPicture.mAspectRatio = MXF::SDK::Types::Rational(1000000000, 1);
    EssenceTest::HostRecord host;
    EXPECT_THROW(Choose(info, host), MXF::SDK::Exceptions::InvalidFormat);
}

// Frames of class 50 1080/29.97p are 232448 bytes, 512 more with their
// parameter-set header.
std::vector<std::uint8_t> Class50Frame(bool withHeader, std::size_t size)
{
    std::vector<std::uint8_t> frame(size, 0);
    if (withHeader) {
        const auto header = Vexilo::MakeAvcParameterSetTemplate(7);
        std::memcpy(frame.data(), header->Buffer(), 512);
    }
    // Ten slices behind 4-byte start codes after the header.
    for (std::size_t i = 0; i < 10; ++i) {
        const std::size_t at = 1024 + i * 4096;
        if (at + 6 > size)
            break;
        const std::uint8_t slice[] = {0, 0, 0, 1, 0x65, 0x88};
        std::memcpy(frame.data() + at, slice, sizeof slice);
    }
    return frame;
}

EssenceTest::MemorySupport OneFrame(const std::vector<std::uint8_t>& frame, std::size_t frames = 1)
{
    EssenceTest::MemorySupport support;
    for (std::size_t i = 0; i < frames; ++i)
        support.mBytes.insert(support.mBytes.end(), frame.begin(), frame.end());
    support.mFrames.push_back({0, support.mBytes.size()});
    return support;
}

TEST(AVCIDescriptor, FirstFrameWithItsParameterSets)
{
    EssenceTest::MemorySupport support = OneFrame(Class50Frame(true, 232448 + 512));
    EssenceTest::HostRecord host;
    auto d = Choose(PictureInfo(kClass50_1080p2997, 1920, 1080, {30000, 1001}), host, &support);
    ASSERT_TRUE(d);
    ASSERT_EQ(support.mReadCounts, std::vector<std::uint64_t>{232448 + 512});  // read whole
    ASSERT_TRUE(d->GetHeaderBuffer());
    ASSERT_EQ(d->GetHeaderBuffer()->Size(), 512u);
    EXPECT_EQ(std::memcmp(d->GetHeaderBuffer()->Buffer(), support.mBytes.data(), 512), 0);
    EXPECT_EQ(d->mBitRate, std::uint64_t(232960) * 30000 / 1001 * 8);
    EXPECT_EQ(d->mAnalysisText, u"AVCI 50\nPanasonic bitstream format\n");
    EXPECT_EQ(d->mAvcBitstreamKind, 2);
}

// A frame without parameter sets is decoded with its class's template; a class
// without a template leaves the decoder to the frame.
TEST(AVCIDescriptor, FramesWithoutParameterSetsGetTheTemplate)
{
    EssenceTest::MemorySupport support = OneFrame(Class50Frame(false, 232448));
    EssenceTest::HostRecord host;
    auto d = Choose(PictureInfo(kClass50_1080p2997, 1920, 1080, {30000, 1001}), host, &support);
    ASSERT_TRUE(d && d->GetHeaderBuffer());
    const auto expected = Vexilo::MakeAvcParameterSetTemplate(7);
    EXPECT_EQ(std::memcmp(d->GetHeaderBuffer()->Buffer(), expected->Buffer(), 512), 0);

    EssenceTest::MemorySupport other = OneFrame(Class50Frame(false, 600000));
    d = Choose(PictureInfo("06.0e.2b.34.04.01.01.0d.04.01.02.02.01.32.32.05", 1920, 1080), host, &other);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->GetHeaderBuffer());
}

TEST(AVCIDescriptor, ReadSizes)
{
    struct Case {
        const char* label;
        std::size_t frameSize;
        std::uint64_t read;
    };
    const Case cases[] = {
        {kClass50_1080p2997, 232448 + 512, 232448 + 512},
        {kClass50_1080p2997, 232448, 232448},           // the expected size
        {kClass50_1080p2997, 300000, 232448},
        {kUnconstrained, 5242879, 5242879},             // under 5 MiB: whole
        {kUnconstrained, 6 << 20, 512},                 // 6 MiB: the header only
        {kUnconstrained, 300, 300},                     // a short frame is read as far as it goes
        {kClass50_1080p2997, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameSize);
        EssenceTest::MemorySupport support = OneFrame(Class50Frame(false, c.frameSize));
        EssenceTest::HostRecord host;
        auto d = Choose(PictureInfo(c.label, 1920, 1080), host, &support);
        ASSERT_TRUE(d);
        EXPECT_EQ(support.mReadCounts, std::vector<std::uint64_t>{c.read});
    }
}

// A first frame shorter than the 512-byte header is never read past its end,
// and gives no header of its own.
TEST(AVCIDescriptor, ShortFirstFrameGivesNoHeader)
{
    std::vector<std::uint8_t> frame = Class50Frame(true, 232448 + 512);
    frame.resize(300);
    EssenceTest::MemorySupport support = OneFrame(frame);
    EssenceTest::HostRecord host;
    auto d = Choose(PictureInfo(kClass50_1080p2997, 1920, 1080), host, &support);
    ASSERT_TRUE(d);
    EXPECT_EQ(support.mReadCounts, std::vector<std::uint64_t>{300});
    EXPECT_FALSE(d->GetHeaderBuffer());
}

// Clip-wrapped essence: the first element is all the frames, and the bit rate is
// that of one of them.
TEST(AVCIDescriptor, ClipWrappedBitRateIsOneFrames)
{
    EssenceTest::MemorySupport support = OneFrame(Class50Frame(true, 232448 + 512), 5);
    EssenceTest::HostRecord host;
    Vexilo::EssenceTrackTiming timing;
    timing.mHasSequence = true;
    timing.mDuration = 5;
    auto d = Choose(PictureInfo(kClass50_1080p2997, 1920, 1080, {25, 1}), host, &support, timing);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->mBitRate, std::uint64_t(232960) * 25 * 8);
    EXPECT_EQ(support.mReadCounts, std::vector<std::uint64_t>{232448 + 512});
    EXPECT_TRUE(d->GetHeaderBuffer());
}

TEST(AVCIDescriptor, UnreadableFirstFrameIsStillAccepted)
{
    EssenceTest::MemorySupport support = OneFrame(Class50Frame(true, 232448 + 512));
    support.mFailReads = true;
    EssenceTest::HostRecord host;
    auto d = Choose(PictureInfo(kClass100_1080i50, 1920, 1080), host, &support);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->GetHeaderBuffer());
    EXPECT_EQ(d->mAnalysisText, u"AVCI 100\n");
    EXPECT_EQ(SPSTableIndex(*d), 17);
}

TEST(AVCIDescriptor, RgbaDescriptorsAndDoubleHeightRasters)
{
    Vexilo::EssenceDescriptorInfo info = PictureInfo(kIntra444, 1920, 1080);
    info.mPicture.mIsRGBA = true;
    EssenceTest::HostRecord host;
    auto d = Choose(info, host);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->mPixelFormat, hostsdk::PixelFormat("BGrx"));
    EXPECT_TRUE(d->mStreamFormats.empty());

    // 1920x2160 stores two 1080-line pictures: the host gets 1080 lines at 16:9.
    d = Choose(PictureInfo(kClass100_1080i50, 1920, 2160), host);
    ASSERT_TRUE(d);
    EXPECT_EQ(host.Image().Height(), 1080);
    EXPECT_EQ(host.Image().PixelAspectNumerator(), 1920);
    EXPECT_EQ(host.Image().PixelAspectDenominator(), 1920);
    ASSERT_EQ(d->mStreamFormats.size(), 1u);
    EXPECT_EQ(d->mStreamFormats[0], (Vexilo::StreamFormat{1920, 1080, Vexilo::PixelFormatCode("@AVC")}));
}

// P2 OP1b files of the long-GOP-capable AVC-Intra codecs store each field as a
// picture: half the height, and no compressed stream.
class P2Support : public EssenceTest::MemorySupport {
public:
    std::string mXml;
    bool LocateP2DescriptiveMetadata(std::string& xml) override
    {
        xml = mXml;
        return !mXml.empty();
    }
};

TEST(AVCIDescriptor, P2LongGopIntraCodecs)
{
    for (const auto& [codec, halved] : {std::pair{"<Codec>AVC-Intra_LT</Codec>", true},
                                        {"<Codec>AVC-Intra2K_LT</Codec>", true},
                                        {"<Codec>AVC-Intra100</Codec>", false}}) {
        SCOPED_TRACE(codec);
        P2Support support;
        support.mXml = std::string("<P2Main><VideoEssence>") + codec + "</VideoEssence></P2Main>";
        Vexilo::EssenceDescriptorInfo info = PictureInfo(kClass100_1080i50, 1920, 1080);
        info.mCompanyName = u"Panasonic";
        info.mOperationalPatternKind = 3;
        EssenceTest::HostRecord host;
        auto d = Choose(info, host, &support);
        ASSERT_TRUE(d);
        EXPECT_EQ(host.Image().Height(), halved ? 540 : 1080);
        EXPECT_EQ(d->mStreamFormats.empty(), halved);
        if (halved) {
            EXPECT_EQ(host.Image().PixelAspectNumerator(), 960);  // 16/9 x 540
        }
    }
}

TEST(AVCIDescriptor, OPAtomKinds)
{
    Vexilo::EssenceDescriptorInfo info = PictureInfo(kClass100_1080i50, 1920, 1080);
    info.mOperationalPatternKind = 1;
    EssenceTest::HostRecord host;
    auto d = Choose(info, host);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GetOpAtomKind(), 2u);  // a camera's
    // An editing system's OP-Atom file without its frame-size property is declined.
    for (const char16_t* company : {u"Avid Technology, Inc.", u"Marquis Broadcast"}) {
        info.mCompanyName = company;
        EXPECT_FALSE(Choose(info, host));
    }
}

// The templates are what the shared media's x264 frames begin with, and each is
// a delimiter, a sequence parameter set of its class and a picture parameter set.
TEST(AvcParameterSetTemplates, ServedIndicesHoldTheirClassesSets)
{
    const std::vector<std::int32_t> served = {3, 4, 6, 7, 8, 9, 13, 14, 16, 17, 18, 19, 25, 26, 27, 28, 29, 31};
    for (std::int32_t index = -1; index <= Vexilo::kAvcParameterSetTableSize; ++index) {
        SCOPED_TRACE(index);
        const bool has = std::find(served.begin(), served.end(), index) != served.end();
        EXPECT_EQ(Vexilo::HasAvcParameterSetTemplate(index), has);
        const auto block = Vexilo::MakeAvcParameterSetTemplate(index);
        ASSERT_EQ(static_cast<bool>(block), has);
        if (!has)
            continue;
        ASSERT_EQ(block->Size(), 512u);
        const std::uint8_t* b = block->Buffer();
        const std::uint8_t head[] = {0, 0, 0, 1, 0x09, 0x10, 0, 0, 0, 1, 0x67};
        EXPECT_EQ(std::memcmp(b, head, sizeof head), 0);
        const std::uint8_t pps[] = {0, 0, 0, 1, 0x68};
        EXPECT_EQ(std::memcmp(b + 256, pps, sizeof pps), 0);
        Vexilo::H264Parser parser;
        ASSERT_TRUE(parser.ParseSPS(b + 11, 256 - 11));
        EXPECT_EQ(parser.GetState().mSps.mProfileIdc, index <= 9 ? 110u : 122u);
        EXPECT_EQ(parser.GetBitDepth(), 10u);
        std::uint32_t width = 0, height = 0;
        parser.GetFrameSize(width, height);
        const bool class50 = index <= 9;
        const bool hd = (index >= 6 && index <= 9) || (index >= 16 && index <= 19) || index >= 27;
        EXPECT_EQ(width, hd ? (class50 ? 1440u : 1920u) : (class50 ? 960u : 1280u));
        EXPECT_EQ(height, hd ? 1080u : 720u);
    }
}

}  // namespace
