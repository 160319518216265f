// The JPEG 2000 descriptor's analysis over header-metadata views made in memory:
// the CDCI and RGBA branches, the component order and colour space handed to
// the decompressor, the field packing check of interlaced files and the HDR
// mastering display.
#include <gtest/gtest.h>

#include "FakeSupport.h"
#include "SelectionFixture.h"
#include "brellcore/debug/DebugDatabase.h"
#include "essence/J2KCodestreamScan.h"
#include "fixtures/CodingFixtures.h"
#include "hostsdk/PixelFormats.h"
#include "testhost/TraceCapture.h"

using EssenceTest::Choose;
using EssenceTest::KindOf;
using EssenceTest::PictureInfo;

namespace {

// The base label of these tests. Its last byte matters to the colour space: the XYZ test replaces
// 17 by 03.
constexpr const char* kJ2K = "06.0e.2b.34.04.01.01.09.04.01.02.02.03.01.01.17";

// Takes exactly four characters of the row's name, and answers "none" both for a declined file and
// for a format missing from the table, so the result can be compared without a null check.
std::string FormatOf(const Vexilo::EssenceDescriptor::Pointer& d)
{
    const hostsdk::PixelFormatRow* row = d ? hostsdk::FindPixelFormat(d->mPixelFormat) : nullptr;
    return row ? std::string(row->name, 4) : "none";
}

// -1 marks a parameter that was not set. It cannot be mistaken for a value, since the expected
// ones are all zero or positive.
std::int32_t Param(const Vexilo::EssenceDescriptor::Pointer& d, const char* name)
{
    return d->mDecoderParameters.GetInt(name).value_or(-1);
}

// A support whose file carries HDR master data.
class HDRSupport : public EssenceTest::MemorySupport {
public:
    // Switches between a PQ file and one whose master data is refused; locating the data succeeds
    // in both cases.
    bool mPQ = true;
    int mLocateCalls = 0;
    bool LocateGlobalHDRData() override
    {
        ++mLocateCalls;
        return true;
    }
    bool GetHDRMasterData(std::uint8_t& pq, float primaries[6], float whitePoint[2]) override
    {
        pq = mPQ ? 1 : 0;
        if (!mPQ)
            return false;
        // The pairs stand in the order red, blue, green. The PQ test looks them up by name and so
        // checks that blue and green are not swapped on the way to the decoder.
        const float values[6] = {0.708f, 0.292f, 0.131f, 0.046f, 0.170f, 0.797f};
        std::copy(values, values + 6, primaries);
        whitePoint[0] = 0.3127f;
        whitePoint[1] = 0.329f;
        return true;
    }
};

class J2KDescriptor : public ::testing::Test {
protected:
    // Declined files give their reason in the trace alone, so it is captured from the start of
    // each test.
    void SetUp() override { mTrace.Enable("Vexilo", 4); }
    // Debug entries belong to the whole process; without this the flag that turns XYZ off would
    // reach the tests that follow.
    void TearDown() override { brellcore::debug::DebugDatabase::Instance().Clear(); }

    // The default subsampling of 2 and 1 is 4:2:2, the one that is delivered. An empty depth
    // leaves the choice to the sub-descriptor or the default.
    static Vexilo::EssenceDescriptorInfo CDCI(std::optional<std::uint32_t> depth, std::uint32_t h = 2,
                                              std::uint32_t v = 1)
    {
        Vexilo::EssenceDescriptorInfo info = PictureInfo(kJ2K, 320, 240);
        info.mPicture.mIsCDCI = true;
        info.mPicture.mComponentDepth = depth;
        info.mPicture.mHorizontalSubsampling = h;
        info.mPicture.mVerticalSubsampling = v;
        return info;
    }
    static Vexilo::EssenceDescriptorInfo RGBA(std::vector<std::pair<char, std::uint8_t>> layout)
    {
        Vexilo::EssenceDescriptorInfo info = PictureInfo(kJ2K, 320, 240);
        info.mPicture.mIsRGBA = true;
        // An empty argument leaves the layout unset instead of storing an empty list, which is how
        // a file without a layout is represented.
        if (!layout.empty()) {
            std::vector<Vexilo::PixelLayoutEntry> entries;
            for (const auto& [code, depth] : layout)
                entries.push_back({static_cast<std::uint8_t>(code), depth});
            info.mPicture.mPixelLayout = entries;
        }
        return info;
    }
    // Each ssiz value is a component's depth minus one, so 11 stands for 12 bits and 9 for 10. The
    // components are not subsampled.
    static Vexilo::J2KSubDescriptorFields Sub(std::uint16_t rsiz, std::vector<std::uint8_t> ssiz)
    {
        Vexilo::J2KSubDescriptorFields sub;
        sub.mRsiz = rsiz;
        for (std::uint8_t s : ssiz)
            sub.mComponents.push_back({s, 1, 1});
        return sub;
    }
    // Chooses a descriptor on a fresh host record. The answer is empty when nothing takes the file
    // and also when another kind does, so a non-empty result is certain to be the JPEG 2000
    // descriptor.
    Vexilo::EssenceDescriptor::Pointer Run(const Vexilo::EssenceDescriptorInfo& info,
                                           Vexilo::IEssenceDescriptorSupport* support = nullptr)
    {
        // Marks the end of the trace so far, so that Traced does not find messages of earlier
        // runs.
        mTraceMark = mTrace.Lines().size();
        mHost = EssenceTest::HostRecord();
        auto d = Choose(info, mHost, support ? support : &mSupport);
        EXPECT_TRUE(mHost.GuardsIntact());
        return d && std::string(d->KindName()) == "J2KEssenceDescriptor" ? d : nullptr;
    }
    // Searches the lines since the last Run, so a check must come before the next Run of the same
    // test.
    bool Traced(const std::string& text)
    {
        const std::vector<std::string> lines = mTrace.Lines();
        for (std::size_t i = mTraceMark; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos)
                return true;
        return false;
    }

    VexiloHost::TraceCapture mTrace;
    std::size_t mTraceMark = 0;
    EssenceTest::HostRecord mHost;
    EssenceTest::MemorySupport mSupport;
};

TEST_F(J2KDescriptor, TenBitCDCI)
{
    const auto d = Run(CDCI(10));
    ASSERT_TRUE(d);
    EXPECT_EQ(FormatOf(d), "v211");
    EXPECT_EQ(Vexilo::CodecTagText(mHost.Image().CodecSubtype()), "j2k1");
    EXPECT_EQ(d->mCodecTag, Vexilo::CodecTag("kaka"));
    EXPECT_EQ(Param(d, "Jp2kBitDepth"), 10);
    // Each byte, from the lowest up, gives the place of one component. CDCI components keep their
    // order, 0, 1, 2, which reads 0x020100.
    EXPECT_EQ(Param(d, "Jp2kComponentOrder"), 0x020100);
    EXPECT_EQ(Param(d, "Jp2kColorspace"), 0);
    EXPECT_EQ(Param(d, "Jp2kFieldType"), 0);
    EXPECT_FALSE(d->mDecoderParameters.Has("Jp2kConvertFromPQ"));
    EXPECT_EQ(d->mAnalysisText, u"YCrCb 4:2:2 10 bit\nJPEG 2000\n");
    // Unlike the RGBA files below, a CDCI file offers no reduced sizes.
    EXPECT_TRUE(d->mStreamFormats.empty());
    EXPECT_EQ(d->mBitRate, 0u);
    EXPECT_EQ(d->mFlags, 0u);
    // A progressive file is not read.
    EXPECT_EQ(mSupport.mFrameInfoCalls, 0);
    // No frame lookup and no read: for a progressive file the header metadata is enough.
    EXPECT_TRUE(mSupport.mReadCounts.empty());
}

TEST_F(J2KDescriptor, CDCIDepthsAndSubsampling)
{
    struct Case {
        std::optional<std::uint32_t> depth;
        std::uint32_t h, v;
        std::optional<std::uint8_t> ssiz;  // of a sub-descriptor
        const char* format;                // "none": declined
        const char16_t* text;
    };
    // The third row has no depth and a component value of 11, which makes 12 bits. The last three
    // are declined for their subsampling, whatever their depth.
    const Case cases[] = {
        {8, 2, 1, {}, "uyv7", u"YCrCb 4:2:2 8 bit\n"},
        {12, 2, 1, {}, "UYv7", u"YCrCb 4:2:2 12 bit\n"},
        // Without a depth: the codestream's, else 8 bits.
        {{}, 2, 1, 11, "UYv7", u"YCrCb 4:2:2 12 bit\n"},
        {{}, 2, 1, {}, "uyv7", u"YCrCb 4:2:2 8 bit\n"},
        // Only 4:2:2 is delivered: 4:2:0 and 4:4:4 are declined.
        {10, 2, 2, {}, "none", nullptr},
        {10, 1, 2, {}, "none", nullptr},
        {16, 1, 1, {}, "none", nullptr},
    };
    for (const Case& c : cases) {
        Vexilo::EssenceDescriptorInfo info = CDCI(c.depth, c.h, c.v);
        if (c.ssiz)
            info.mPicture.mJ2KSubDescriptor = Sub(0, {*c.ssiz, *c.ssiz, *c.ssiz});
        SCOPED_TRACE(std::to_string(c.depth.value_or(0)) + " " + std::to_string(c.h) + "," + std::to_string(c.v));
        const auto d = Run(info);
        EXPECT_EQ(FormatOf(d), c.format);
        if (d)
            EXPECT_EQ(d->mAnalysisText, std::u16string(c.text) + u"JPEG 2000\n");
        else
            EXPECT_TRUE(Traced("J2K subsampling unsupported: " + std::to_string(c.h) + ", " + std::to_string(c.v)));
    }
}

TEST_F(J2KDescriptor, RGBALayouts)
{
    struct Case {
        std::vector<std::pair<char, std::uint8_t>> layout;
        const char* format;
        std::int32_t order, colorspace, depth;
        const char16_t* text;
    };
    // B has place 0, G 1, R 2 and A 3. The order R, G, B therefore gives the bytes 02, 01, 00 from
    // the lowest up, which is 0x000102; B, G, R gives 0x020100, and an A in fourth position adds
    // 03 at the top. X, Y and Z are placed like R, G and B but set colour space 1. The codes d8,
    // d9 and da count as X, Y and Z too.
    const Case cases[] = {
        {{{'R', 10}, {'G', 10}, {'B', 10}}, "RGB1", 0x000102, 0, 10, u"RGB 4:4:4 10 bit\n"},
        {{{'R', 8}, {'G', 8}, {'B', 8}}, "bgrx", 0x000102, 0, 8, u"RGB 4:4:4 8 bit\n"},
        {{{'B', 12}, {'G', 12}, {'R', 12}}, "BGrx", 0x020100, 0, 12, u"RGB 4:4:4 12 bit\n"},
        {{{'R', 8}, {'G', 8}, {'B', 8}, {'A', 8}}, "bgra", 0x03000102, 0, 8, u"RGBA 4:4:4:4 8 bit\n"},
        {{{'R', 16}, {'G', 16}, {'B', 16}, {'A', 16}}, "BGra", 0x03000102, 0, 16, u"RGBA 4:4:4:4 16 bit\n"},
        {{{'X', 12}, {'Y', 12}, {'Z', 12}}, "BGrx", 0x000102, 1, 12, u"XYZ 4:4:4 12 bit\n"},
        {{{char(0xd8), 12}, {char(0xd9), 12}, {char(0xda), 12}, {'A', 12}}, "BGra", 0x03000102, 1, 12,
         u"XYZA 4:4:4:4 12 bit\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const auto d = Run(RGBA(c.layout));
        ASSERT_TRUE(d);
        EXPECT_EQ(FormatOf(d), c.format);
        EXPECT_EQ(Param(d, "Jp2kComponentOrder"), c.order);
        EXPECT_EQ(Param(d, "Jp2kColorspace"), c.colorspace);
        EXPECT_EQ(Param(d, "Jp2kBitDepth"), c.depth);
        EXPECT_EQ(d->mAnalysisText, std::u16string(c.text) + u"JPEG 2000\n");
        // Half and quarter size.
        ASSERT_EQ(d->mStreamFormats.size(), 2u);
        EXPECT_EQ(d->mStreamFormats[1], (Vexilo::StreamFormat{80, 60, d->mPixelFormat}));
    }
}

TEST_F(J2KDescriptor, RGBALayoutsThatAreDeclinedOrTraced)
{
    // Unequal depths: declined without a trace.
    EXPECT_FALSE(Run(RGBA({{'R', 8}, {'G', 10}, {'B', 8}})));
    // Searching for the common prefix shows that no message of this descriptor was written at all.
    EXPECT_FALSE(Traced("J2K"));
    // One component.
    EXPECT_FALSE(Run(RGBA({{'L', 8}})));
    EXPECT_TRUE(Traced("J2K luminance-only formats not currently supported: 1"));
    // More components than the order code holds, RGB or XYZ.
    EXPECT_FALSE(Run(RGBA({{'R', 8}, {'G', 8}, {'B', 8}, {'A', 8}, {'F', 8}})));
    EXPECT_TRUE(Traced("J2K not supported at bit depth 8 with 5 components. "));
    EXPECT_FALSE(Run(RGBA({{'X', 12}, {'Y', 12}, {'Z', 12}, {'A', 12}, {'F', 12}})));
    EXPECT_TRUE(Traced("J2K not supported at bit depth 12 with 5 components. "));
    // A code the order does not know goes to place 0 with a trace.
    const auto d = Run(RGBA({{'R', 8}, {'G', 8}, {'F', 8}}));
    ASSERT_TRUE(d);
    EXPECT_EQ(Param(d, "Jp2kComponentOrder"), 0x000102);  // F in place 0, as B would be
    EXPECT_TRUE(Traced("J2K unrecognized pixel code: F"));
}

TEST_F(J2KDescriptor, XYZFromTheLabelAndTheDebugFlag)
{
    Vexilo::EssenceDescriptorInfo info = RGBA({{'R', 12}, {'G', 12}, {'B', 12}});
    // The layout still says R, G, B; the last byte of the label alone switches the colour space to
    // XYZ.
    info.mPictureCoding[15] = 0x03;
    EXPECT_EQ(Param(Run(info), "Jp2kColorspace"), 1);
    // The flag affects how the file is treated, not whether it is accepted: the pixel format stays
    // that of 12 bits, while colour space and text become those of RGB.
    brellcore::debug::DebugDatabase::Instance().SetEntry("Vexilo.DisableXYZ", "true");
    const auto d = Run(RGBA({{'X', 12}, {'Y', 12}, {'Z', 12}}));
    ASSERT_TRUE(d);
    EXPECT_EQ(Param(d, "Jp2kColorspace"), 0);
    EXPECT_EQ(FormatOf(d), "BGrx");
    EXPECT_EQ(d->mAnalysisText, u"RGB 4:4:4 12 bit\nJPEG 2000\n");
}

TEST_F(J2KDescriptor, RGBAWithoutLayoutTakesTheSubDescriptor)
{
    // Neither: the depth 0 is raised to 8.
    auto d = Run(RGBA({}));
    ASSERT_TRUE(d);
    EXPECT_EQ(FormatOf(d), "bgrx");
    EXPECT_EQ(d->mAnalysisText, u"RGB 4:4:4 8 bit\nJPEG 2000\n");
    // Three equal components of 12 bits; four by Rsiz 4 or by the component count.
    Vexilo::EssenceDescriptorInfo info = RGBA({});
    info.mPicture.mJ2KSubDescriptor = Sub(0, {11, 11, 11});
    d = Run(info);
    EXPECT_EQ(Param(d, "Jp2kBitDepth"), 12);
    EXPECT_EQ(FormatOf(d), "BGrx");
    // Three components are listed, but Rsiz 4 adds the alpha, so the format has four channels and
    // the order code gets its top byte. 7 means 8 bits.
    info.mPicture.mJ2KSubDescriptor = Sub(4, {7, 7, 7});
    d = Run(info);
    EXPECT_EQ(FormatOf(d), "bgra");
    EXPECT_EQ(Param(d, "Jp2kComponentOrder"), 0x03000102);
    // Here Rsiz says nothing and the four components decide. At 10 bits with alpha the 16-bit
    // format is used, not the packed RGB1 of three components.
    info.mPicture.mJ2KSubDescriptor = Sub(0, {9, 9, 9, 9});
    EXPECT_EQ(FormatOf(Run(info)), "BGra");
    // More than four components in the sub-descriptor.
    info.mPicture.mJ2KSubDescriptor = Sub(0, {9, 9, 9, 9, 9});
    EXPECT_FALSE(Run(info));
    EXPECT_TRUE(Traced("J2K too many color components: 5"));
}

TEST_F(J2KDescriptor, ComponentRangeThatDoesNotMatchTheDepthIsTraced)
{
    Vexilo::EssenceDescriptorInfo info = RGBA({});
    info.mPicture.mJ2KSubDescriptor = Sub(0, {9, 9, 9});
    // The component value 9 means 10 bits, whose full range ends at 2^10 - 1 = 1023, so nothing is
    // reported.
    info.mPicture.mComponentMaxRef = 1023;
    info.mPicture.mComponentMinRef = 0;
    ASSERT_TRUE(Run(info));
    EXPECT_FALSE(Traced("does not match"));
    // A narrower range is reported but not refused: the file is still accepted with its depth of
    // 10.
    info.mPicture.mComponentMaxRef = 940;
    info.mPicture.mComponentMinRef = 64;
    ASSERT_TRUE(Run(info));
    EXPECT_TRUE(Traced("J2K bitdepth of 10 does not match component range (64, 940"));
}

TEST_F(J2KDescriptor, InterlacedFieldsMustShareOneElement)
{
    Vexilo::EssenceDescriptorInfo info = CDCI(10);
    info.mPicture.mFrameLayout = 1;
    // The stored height is that of one field, half of the picture's 240 lines.
    info.mPicture.mStoredHeight = 120;
    struct Case {
        std::vector<std::uint8_t> element;
        bool accepted;
    };
    // The second argument is the number of codestreams in the element. Two mean that both fields
    // are together; one means that the second field lies elsewhere.
    const Case cases[] = {
        {VexiloFixtures::J2KCodestreams(0, 2), true},
        {VexiloFixtures::J2KCodestreams(0, 1), false},
        {{0xff, 0x4f, 0xff}, false},  // shorter than one marker pair
        {{}, false},
    };
    for (const Case& c : cases) {
        EssenceTest::MemorySupport support;
        // The 100 bytes in front give the element an offset other than 0, so the check of the
        // first frame's file offset below means something.
        support.mBytes.assign(100, 0);
        support.mBytes.insert(support.mBytes.end(), c.element.begin(), c.element.end());
        support.mFrames.push_back({100, c.element.size()});
        const auto d = Run(info, &support);
        EXPECT_EQ(bool(d), c.accepted) << c.element.size();
        if (d) {
            EXPECT_EQ(d->mFirstFrameFileOffset, 100u);
            EXPECT_EQ(Param(d, "Jp2kFieldType"), 1);
        } else {
            EXPECT_TRUE(Traced("J2K interlaced fields must be packed together in the same KLV packet.  Separate "
                               "KLVs per field are not supported."));
        }
    }
    // An element beyond 100 MiB is not read.
    EssenceTest::MemorySupport huge;
    // 100 x 1024 x 1024 + 1, the first size beyond the limit. No bytes back this frame, because
    // the size has to be refused before any read.
    huge.mFrames.push_back({0, 104857601});
    EXPECT_FALSE(Run(info, &huge));
    EXPECT_TRUE(Traced("J2K unexpected packing size: 104857601"));
    EXPECT_TRUE(huge.mReadCounts.empty());
    // Frame 0 cannot be found, or not read.
    EssenceTest::MemorySupport none;
    EXPECT_FALSE(Run(info, &none));
    EXPECT_TRUE(Traced("Unable to check J2K interlaced fields."));
    EssenceTest::MemorySupport failing;
    failing.mFrames.push_back({0, 1000});
    // The frame can be located but not read, which must give another message than a frame that
    // cannot be found.
    failing.mFailReads = true;
    EXPECT_FALSE(Run(info, &failing));
    EXPECT_TRUE(Traced("Unable to read J2K interlaced fields."));
}

TEST_F(J2KDescriptor, PQFilesPassTheMasteringDisplay)
{
    HDRSupport support;
    const auto d = Run(RGBA({{'R', 12}, {'G', 12}, {'B', 12}}), &support);
    ASSERT_TRUE(d);
    // Locating the data may mean searching the file, so it is expected once per analysis.
    EXPECT_EQ(support.mLocateCalls, 1);
    EXPECT_EQ(d->mDecoderParameters.GetBool("Jp2kConvertFromPQ"), true);
    const std::pair<const char*, float> primaries[] = {
        {"Jp2kColorPrimaries_RedX", 0.708f},   {"Jp2kColorPrimaries_RedY", 0.292f},
        {"Jp2kColorPrimaries_GreenX", 0.170f}, {"Jp2kColorPrimaries_GreenY", 0.797f},
        {"Jp2kColorPrimaries_BlueX", 0.131f},  {"Jp2kColorPrimaries_BlueY", 0.046f},
    };
    for (const auto& [name, value] : primaries)
        EXPECT_EQ(d->mDecoderParameters.GetFloat(name), value) << name;
    // The full-size HDR streams come after the reduced sizes.
    ASSERT_EQ(d->mStreamFormats.size(), 4u);
    EXPECT_EQ(d->mStreamFormats[2], (Vexilo::StreamFormat{320, 240, Vexilo::PixelFormatCode("@JPQ")}));
    EXPECT_EQ(d->mStreamFormats[3], (Vexilo::StreamFormat{320, 240, Vexilo::PixelFormatCode("@DVM")}));

    // The data is still located but the master values are refused, so neither the PQ parameter nor
    // the HDR streams may appear.
    support.mPQ = false;
    const auto sdr = Run(CDCI(10), &support);
    ASSERT_TRUE(sdr);
    EXPECT_FALSE(sdr->mDecoderParameters.Has("Jp2kConvertFromPQ"));
    EXPECT_TRUE(sdr->mStreamFormats.empty());
}

TEST(J2KCodestreamScan, CountsWithinTheBytes)
{
    const std::vector<std::uint8_t> two = VexiloFixtures::J2KCodestreams(3, 2, 100);
    EXPECT_EQ(Vexilo::CountJ2KCodestreams(two.data(), two.size(), 2), 2u);
    // The last argument is a ceiling: counting stops at 1 although a second codestream follows.
    EXPECT_EQ(Vexilo::CountJ2KCodestreams(two.data(), two.size(), 1), 1u);
    // A pattern cut by the end of the bytes is not counted.
    const std::uint8_t cut[] = {0x00, 0xff, 0x4f, 0xff, 0x51, 0xff, 0x4f, 0xff};
    // The pattern is ff 4f ff 51. It stands complete at byte 1, while the second one at byte 5
    // lacks its final 51.
    EXPECT_EQ(Vexilo::CountJ2KCodestreams(cut, sizeof cut, 2), 1u);
    // Three bytes are fewer than the pattern. A scan that computed its last start as length minus
    // 4 without a check would wrap around here.
    EXPECT_EQ(Vexilo::CountJ2KCodestreams(cut, 3, 2), 0u);
    // A null pointer counts as no bytes, even with a length of 100.
    EXPECT_EQ(Vexilo::CountJ2KCodestreams(nullptr, 100, 2), 0u);
    // The match begins at the second ff. After the first one fails, the scan must try again one
    // byte on and not skip the bytes it has compared.
    const std::uint8_t ffs[] = {0xff, 0xff, 0x4f, 0xff, 0x51};
    EXPECT_EQ(Vexilo::CountJ2KCodestreams(ffs, sizeof ffs, 2), 1u);
}

}  // namespace
