// The DV descriptor's analysis: the format table, the DV-DIF container labels
// some writers put in the coding property, the fixed frame sizes and the
// constant-size index, and what the first frame's VAUX packs say about 24p
// pulldown and the rate of 720p DV 100.
#include <gtest/gtest.h>

#include "FakeSupport.h"
#include "SelectionFixture.h"
#include "essence/DVEssenceDescriptor.h"
#include "essence/DVFrame.h"
#include "fixtures/CodingFixtures.h"
#include "hostsdk/PixelFormats.h"
#include "testhost/TraceCapture.h"

using EssenceTest::Choose;
using EssenceTest::PictureInfo;
using MXF::SDK::Types::Rational;
using VexiloFixtures::DVFormat;
using VexiloFixtures::Vaux64;
using VexiloFixtures::VauxPack;

namespace {

// Record bytes the analysis did not write.
constexpr std::uint32_t kUntouched = 0xa5a5a5a5u;

// Turns a pixel format code back into its four-character name, so failures print readable text.
// The length is passed explicitly, so the name needs no terminator, and a code without a table row
// gives "none" instead of a null dereference.
std::string FormatOf(std::uint32_t format)
{
    const hostsdk::PixelFormatRow* row = hostsdk::FindPixelFormat(format);
    return row ? std::string(row->name, 4) : "none";
}

// A file of FRAMES DV frames of BYTES each, frame-wrapped at a constant
// edit-unit size, every frame with PACKS.
struct DVFile : EssenceTest::MemorySupport {
    // Each edit unit is 1000 zero bytes followed by the frame. With 144000-byte frames the stride
    // is 145000 and the frames start at 1000, 146000, 291000 and 436000. The gap makes stride and
    // frame size differ, so an index that confuses the two gives wrong offsets.
    DVFile(std::size_t bytes, bool pal, const std::vector<VauxPack>& packs = {}, std::size_t frames = 4)
    {
        const std::vector<std::uint8_t> frame = VexiloFixtures::DVFrame(bytes, pal, packs);
        const std::uint64_t stride = bytes + 1000;
        mEditUnitByteCount = static_cast<std::uint32_t>(stride);
        for (std::size_t f = 0; f < frames; ++f) {
            // At this point the buffer holds f whole edit units, so the resize adds just the
            // 1000-byte gap, and the frame's offset is the buffer's new end.
            mBytes.resize(f * stride + 1000, 0);
            mFrames.push_back({mBytes.size(), bytes});
            mBytes.insert(mBytes.end(), frame.begin(), frame.end());
        }
    }
};

// Run and Info carry the common path of these tests: Info describes the picture, a DVFile supplies
// the frames, and Run passes both through Choose and leaves the host's view in mHost for the
// checks.
class DVDescriptor : public ::testing::Test {
protected:
    // Null means either that Choose declined or that it chose another descriptor class, so
    // asserting the result also asserts the class. The duration should match the number of frames
    // in the support; both default to 4.
    std::shared_ptr<Vexilo::DVEssenceDescriptor> Run(const Vexilo::EssenceDescriptorInfo& info,
                                                     Vexilo::IEssenceDescriptorSupport& support,
                                                     std::int64_t duration = 4)
    {
        // A fresh record for each run; values written by an earlier run would otherwise pass for
        // this run's, and the kUntouched checks would mean nothing.
        mHost = EssenceTest::HostRecord();
        Vexilo::EssenceTrackTiming timing;
        timing.mHasSequence = true;
        timing.mDuration = duration;
        auto d = Choose(info, mHost, &support, timing);
        // Checked before the result is looked at, so it covers declined runs as well.
        EXPECT_TRUE(mHost.GuardsIntact());
        return std::dynamic_pointer_cast<Vexilo::DVEssenceDescriptor>(d);
    }
    // Takes the height of the whole frame. For interlaced pictures it stores half of it with frame
    // layout 1, so 1080 becomes 540; progressive heights go in unchanged with layout 0.
    static Vexilo::EssenceDescriptorInfo Info(const MXF::SDK::Types::UniversalLabel& coding, std::uint32_t width,
                                              std::uint32_t height, Rational rate, bool interlaced = true)
    {
        Vexilo::EssenceDescriptorInfo info = PictureInfo("06.0e.2b.34.04.01.01.01.04.01.02.02.02.01.01.00", width,
                                                         interlaced ? height / 2 : height, rate);
        // Replaces the coding label given to PictureInfo above, which is just a placeholder for
        // the call.
        info.mPictureCoding = coding;
        info.mPicture.mFrameLayout = interlaced ? 1 : 0;
        // A 4:3 picture unless the test overrides it; pixel shapes such as 16:15 for 720x576
        // depend on it.
        info.mPicture.mAspectRatio = Rational(4, 3);
        return info;
    }

    EssenceTest::HostRecord mHost;
};

TEST_F(DVDescriptor, EveryFormatOfTheTable)
{
    struct Case {
        DVFormat format;
        Rational rate;
        const char* pixelFormat;
        const char* subtype;
        // Raster and pixel shape of the DV format itself, not of the descriptor, which claims a
        // width of 1920 in each row.
        std::int32_t width, height, aspectN, aspectD;
        std::uint8_t fieldType;
        const char16_t* text;
    };
    const Case cases[] = {
        {DVFormat::DV25_525, {30000, 1001}, "dvn2", "dsvn", 720, 480, 8, 9, 2, u"DV 25\n"},
        {DVFormat::DVCPRO25_525, {30000, 1001}, "dvn2", "dsvn", 720, 480, 8, 9, 2, u"DVCPRO 25\n"},
        {DVFormat::DVCPRO50_525, {30000, 1001}, "dvn5", "dvn5", 720, 480, 8, 9, 2, u"DVCPRO 50\n"},
        {DVFormat::DV25_625, {25, 1}, "dvp2", "dsvp", 720, 576, 16, 15, 2, u"DV 25\n"},
        {DVFormat::DVCPRO25_625, {25, 1}, "dvp2", "dsvp", 720, 576, 16, 15, 2, u"DVCPRO 25\n"},
        {DVFormat::DVCPRO50_625, {25, 1}, "dvp5", "dvp5", 720, 576, 16, 15, 2, u"DVCPRO 50\n"},
        {DVFormat::DV100_1080_60, {30000, 1001}, "dvn1", "dvn1", 1280, 1080, 3, 2, 1, u"DV 100\n"},
        {DVFormat::DV100_1080_50, {25, 1}, "dvp1", "dvp1", 1440, 1080, 4, 3, 1, u"DV 100\n"},
        {DVFormat::DV100_720_60, {60000, 1001}, "dvn7", "dvn7", 960, 720, 4, 3, 0, u"DV 100\n"},
        {DVFormat::DV100_720_50, {50, 1}, "dvp7", "dvp7", 960, 720, 4, 3, 0, u"DV 100\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelFormat + std::string(" ") + c.subtype);
        const std::size_t bytes = VexiloFixtures::DVFrameBytes(c.format);
        // The 25 and 50 rates mark the 625-line family here; the 1001-based rates have numerators
        // of 30000 and 60000.
        DVFile file(bytes, c.rate.numerator == 25 || c.rate.numerator == 50);
        // Field type 0 is progressive, which in this table means the 720-line formats; the others
        // are passed as interlaced.
        const bool interlaced = c.fieldType != 0;
        // The descriptor's raster is the writer's; the format's own is reported.
        const auto d = Run(Info(VexiloFixtures::DVCodingLabel(c.format), 1920, interlaced ? 1080 : 720, c.rate,
                                interlaced),
                           file);
        ASSERT_TRUE(d);
        EXPECT_EQ(FormatOf(d->mPixelFormat), c.pixelFormat);
        EXPECT_EQ(Vexilo::CodecTagText(mHost.Image().CodecSubtype()), c.subtype);
        EXPECT_EQ(mHost.Image().Width(), c.width);
        EXPECT_EQ(mHost.Image().Height(), c.height);
        EXPECT_EQ(mHost.Image().PixelAspectNumerator(), c.aspectN);
        EXPECT_EQ(mHost.Image().PixelAspectDenominator(), c.aspectD);
        EXPECT_EQ(mHost.Image().FieldType(), c.fieldType);
        EXPECT_EQ(d->mAnalysisText, c.text);
        EXPECT_TRUE(d->HasDVFrames());
        // The order of the integer steps matters: the division cuts off before the multiplication
        // by 8. A 120000-byte frame at 30000/1001 gives 3596403 * 8 = 28771224, while multiplying
        // by 8 first would give 28771228.
        EXPECT_EQ(d->mBitRate, std::uint64_t(c.rate.numerator) * bytes / c.rate.denominator * 8);
        ASSERT_TRUE(d->GetRawFrameIndex());
        std::uint64_t size = 0, offset = 0;
        std::uint32_t tag = 0;
        // Asks for the last of the four frames, where a wrong stride shows most: taking the frame
        // size for the stride would land 3000 bytes short.
        ASSERT_TRUE(d->GetRawFrameIndex()->GetFrameLocation(3, size, offset, tag));
        EXPECT_EQ(size, bytes);
        EXPECT_EQ(offset, file.mFrames[3].mOffset);
        EXPECT_EQ(d->mFirstFrameFileOffset, file.mFrames[0].mOffset);
        // The frames carry no VAUX packs, so the pulldown value must not be written at all, not
        // even as zero.
        EXPECT_EQ(mHost.Image().Get<std::uint32_t>(Vexilo::ImageInfoRecord::kPulldown), kUntouched);
    }
}

// The pixel shape follows from picture shape and raster: 16:9 over 720x576 is (16 * 576) / (9 *
// 720) = 64/45, where 4:3 gives the 16/15 of the table above.
TEST_F(DVDescriptor, WideDVTakesTheWidePixelShape)
{
    DVFile file(144000, true);
    auto info = Info(VexiloFixtures::DVCodingLabel(DVFormat::DV25_625), 720, 576, {25, 1});
    info.mPicture.mAspectRatio = Rational(16, 9);
    ASSERT_TRUE(Run(info, file));
    EXPECT_EQ(mHost.Image().PixelAspectNumerator(), 64);
    EXPECT_EQ(mHost.Image().PixelAspectDenominator(), 45);
}

// Writers that put the DV-DIF container label in the coding property: its
// mapping byte names the format; one that names none (0x7f, "undefined")
// takes the descriptor's own container label, and without a format the file
// is declined rather than served as frames of no size.
TEST_F(DVDescriptor, DVDIFContainerLabelsAsCoding)
{
    DVFile pal(144000, true);
    auto d = Run(Info(VexiloFixtures::DVContainerLabel(0x41), 720, 576, {25, 1}), pal);
    ASSERT_TRUE(d);
    EXPECT_EQ(FormatOf(d->mPixelFormat), "dvp2");
    EXPECT_EQ(d->mAnalysisText, u"DV 25\n");
    // The container label found in the coding property is replaced by the DV coding label it
    // stands for.
    EXPECT_EQ(d->mCodingLabel, u"06.0e.2b.34.04.01.01.01.04.01.02.02.02.01.02.00");

    DVFile ntsc50(240000, false);
    // The coding names no format, so byte 0x50 of the container label has to supply it: dvn5.
    auto info = Info(VexiloFixtures::DVContainerLabel(0x7f), 720, 480, {30000, 1001});
    info.mPicture.mEssenceContainer = VexiloFixtures::DVContainerLabel(0x50);
    d = Run(info, ntsc50);
    ASSERT_TRUE(d);
    EXPECT_EQ(FormatOf(d->mPixelFormat), "dvn5");

    // Capturing starts after the two accepted files, so the lines searched below come from the
    // declined runs.
    VexiloHost::TraceCapture trace;
    trace.Enable("Vexilo", 4);
    // Now neither label names a format; the coding property in info is still the 0x7f label.
    info.mPicture.mEssenceContainer = VexiloFixtures::DVContainerLabel(0x7f);
    EXPECT_FALSE(Run(info, ntsc50));
    // Forgets the reads of the earlier runs, so that the emptiness checked below speaks for the
    // next run alone: it must decline before reading any media.
    ntsc50.mReadCounts.clear();
    EXPECT_FALSE(Run(Info(VexiloFixtures::DVContainerLabel(0x7f), 720, 480, {30000, 1001}), ntsc50));
    EXPECT_TRUE(ntsc50.mReadCounts.empty());
    bool traced = false;
    for (const std::string& line : trace.Lines())
        traced = traced || line.find("DV format unknown") != std::string::npos;
    EXPECT_TRUE(traced);
}

// The coding label names the 1080/60 format, whose table row is dvn1 at 1280 samples. The 25 fps
// rate and the 1440 stored samples contradict it, and they win: the result is dvp1.
TEST_F(DVDescriptor, HDFrom1440SamplesAt25IsTheDV100_1080_50Format)
{
    DVFile file(576000, true);
    auto info = Info(VexiloFixtures::DVCodingLabel(DVFormat::DV100_1080_60), 1440, 1080, {25, 1});
    info.mPicture.mDisplayWidth = 1920;
    info.mPicture.mDisplayHeight = 1080;
    const auto d = Run(info, file);
    ASSERT_TRUE(d);
    EXPECT_EQ(FormatOf(d->mPixelFormat), "dvp1");
}

TEST_F(DVDescriptor, PulldownOn2997Files)
{
    struct Case {
        DVFormat format;
        Rational rate;
        std::vector<VauxPack> packs;
        // pulldown 0 means that neither value may be written. The code combines kind and phase:
        // standard phases 2 and 4 keep their number and phase 0 becomes 5, while advanced phase 1
        // gives 8 and phase 3 gives 10. A phase past 4 still reports pulldown, with code 0.
        std::uint32_t pulldown, code;
        // 0 is progressive. A 0x30 pack turns the interlaced descriptor progressive only when its
        // first value is 0x80; with 0x00 the field type stays 2.
        std::uint8_t fieldType;
    };
    const Case cases[] = {
        // Standard 2:3 pulldown by phase, advanced 2:3:3:2, a phase past 4.
        {DVFormat::DV25_525, {30000, 1001}, {Vaux64(0x80, 0x24, 0)}, 1, 5, 2},
        {DVFormat::DV25_525, {30000, 1001}, {Vaux64(0x80, 0x24, 4)}, 1, 4, 2},
        {DVFormat::DVCPRO50_525, {30000, 1001}, {Vaux64(0xc0, 0x24, 1)}, 1, 8, 2},
        {DVFormat::DV25_525, {30000, 1001}, {Vaux64(0xc0, 0x24, 7)}, 1, 0, 2},
        // No checksum needed; the pack may be anywhere in the sequence.
        {DVFormat::DV25_525, {30000, 1001}, {{0x60, 0, 0, 0, 0}, {0x64, 0x80, 0x24, 2, 0}}, 1, 2, 2},
        // 720p DV 100 is always advanced.
        {DVFormat::DV100_720_60, {60000, 1001}, {Vaux64(0x80, 0x24, 3)}, 1, 10, 0},
        // Progressive frames without pulldown are progressive.
        {DVFormat::DV25_525, {30000, 1001}, {Vaux64(0x80, 0x30, 0)}, 0, 0, 0},
        {DVFormat::DV25_525, {30000, 1001}, {Vaux64(0x00, 0x30, 0)}, 0, 0, 2},
        // No search outside the NTSC rates and formats.
        {DVFormat::DV25_525, {24000, 1001}, {Vaux64(0x80, 0x24, 0)}, 0, 0, 2},
        {DVFormat::DV25_625, {25, 1}, {Vaux64(0x80, 0x24, 0)}, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.format)) + " " + std::to_string(c.code));
        const bool pal = c.format == DVFormat::DV25_625;
        DVFile file(VexiloFixtures::DVFrameBytes(c.format), pal, c.packs);
        const bool interlaced = c.format != DVFormat::DV100_720_60;
        // The 720p row also gets the 720x480 raster; its format comes from the coding label, so
        // the raster need not match.
        const auto d = Run(Info(VexiloFixtures::DVCodingLabel(c.format), 720, pal ? 576 : 480, c.rate, interlaced),
                           file);
        ASSERT_TRUE(d);
        // Without pulldown the two values are left as the host gave them.
        EXPECT_EQ(mHost.Image().Get<std::uint32_t>(Vexilo::ImageInfoRecord::kPulldown),
                  c.pulldown ? c.pulldown : kUntouched);
        // Chosen by pulldown rather than by code, because code 0 is a real written value in the
        // row with phase 7.
        EXPECT_EQ(mHost.Image().Get<std::uint32_t>(Vexilo::ImageInfoRecord::kPulldownPhase),
                  c.pulldown ? c.code : kUntouched);
        EXPECT_EQ(mHost.Image().FieldType(), c.fieldType);
    }
}

// When the pack's frame rate is half the file's, each DV frame counts for two edit units: the edit
// rate and the duration are halved, and frame numbers are doubled on the way back to edit units.
TEST_F(DVDescriptor, DV100At720pRecordedAtTwiceItsRate)
{
    struct Case {
        DVFormat format;
        Rational rate;
        VauxPack pack;
        // True where the pack's rate is half the file's. The fourth row has a bad checksum, which
        // discards the rate, although the pulldown search accepts a pack without a valid one.
        bool half;
        Rational rateAfter;
    };
    const Case cases[] = {
        {DVFormat::DV100_720_60, {60000, 1001}, Vaux64(0x00, 0x24, 0), true, {30000, 1001}},
        {DVFormat::DV100_720_60, {60000, 1001}, Vaux64(0x00, 0x30, 0), true, {30000, 1001}},
        {DVFormat::DV100_720_50, {50, 1}, Vaux64(0x00, 0x25, 0), true, {25, 1}},
        // A wrong checksum: no frame rate.
        {DVFormat::DV100_720_60, {60000, 1001}, Vaux64(0x00, 0x24, 0, false), false, {60000, 1001}},
        // The file's rate is the DV rate.
        {DVFormat::DV100_720_50, {25, 1}, Vaux64(0x00, 0x25, 0), false, {25, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate.numerator);
        // Ten frames, matching the duration passed to Run, so halving gives exactly 5.
        DVFile file(VexiloFixtures::DVFrameBytes(c.format), c.format == DVFormat::DV100_720_50, {c.pack}, 10);
        const auto d = Run(Info(VexiloFixtures::DVCodingLabel(c.format), 1280, 720, c.rate, false), file, 10);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->mHalfRate, c.half);
        EXPECT_EQ(d->GetEditRate().numerator, c.rateAfter.numerator);
        EXPECT_EQ(d->GetEditRate().denominator, c.rateAfter.denominator);
        EXPECT_EQ(d->mDuration, c.half ? 5 : 10);
        // At half rate frame 5 begins at edit unit 10; otherwise the numbers are the same.
        EXPECT_EQ(d->FrameToEditUnit(5), c.half ? 10 : 5);
    }
}

TEST_F(DVDescriptor, AFirstFrameThatCannotBeReadDeclines)
{
    DVFile file(144000, true);
    // Here the frame is located but its bytes cannot be read. The empty support below fails one
    // step earlier, as GetFrameInfo has no frame 0 to report.
    file.mFailReads = true;
    EXPECT_FALSE(Run(Info(VexiloFixtures::DVCodingLabel(DVFormat::DV25_625), 720, 576, {25, 1}), file));
    EssenceTest::MemorySupport empty;
    EXPECT_FALSE(Run(Info(VexiloFixtures::DVCodingLabel(DVFormat::DV25_625), 720, 576, {25, 1}), empty));
}

// Covers the raw frame helpers directly, without a descriptor. Sequences are 12000 bytes long, so
// 144000 bytes hold twelve and 120000 bytes hold ten.
TEST(DVFrame, SequencesAndPacksStayInsideTheFrame)
{
    const std::vector<std::uint8_t> pal = VexiloFixtures::DVFrame(12 * 12000, true);
    const std::vector<std::uint8_t> ntsc = VexiloFixtures::DVFrame(10 * 12000, false);
    EXPECT_EQ(Vexilo::CDVFrame(pal.data(), 12 * 12000).SequenceCount(), 12u);
    EXPECT_EQ(Vexilo::CDVFrame(ntsc.data(), 10 * 12000).SequenceCount(), 10u);
    EXPECT_FALSE(Vexilo::IsDV525_60(pal.data(), 144000));
    EXPECT_TRUE(Vexilo::IsDV525_60(ntsc.data(), 120000));
    // A frame of no bytes, or shorter than a sequence, has no sequences and no packs.
    EXPECT_EQ(Vexilo::CDVFrame(ntsc.data(), 0).SequenceCount(), 0u);
    // One byte short of a sequence: a partial sequence is not counted.
    EXPECT_EQ(Vexilo::CDVFrame(ntsc.data(), 11999).SequenceCount(), 0u);
    EXPECT_FALSE(Vexilo::IsDV525_60(ntsc.data(), 0));
    EXPECT_EQ(Vexilo::GetDVVauxPack(ntsc.data(), 11999, 0, 0), nullptr);
    // A sequence has three VAUX blocks of 15 packs, numbered 0 to 44, so 45 is the first index out
    // of range.
    EXPECT_EQ(Vexilo::GetDVVauxPack(ntsc.data(), 120000, 0, 45), nullptr);
    // Pack 16 of sequence 1: skip one sequence (12000), three 80-byte blocks (240), the first VAUX
    // block with its 15 packs (80), the next block's 3-byte header and one 5-byte pack, which
    // makes offset 12328.
    EXPECT_EQ(Vexilo::GetDVVauxPack(ntsc.data(), 120000, 1, 16), ntsc.data() + 12000 + 240 + 80 + 3 + 5);
    // With no sequences to search, the rate is the zero value rather than a read past the end.
    EXPECT_EQ(Vexilo::DVFrameRate(Vexilo::CDVFrame(ntsc.data(), 0)), brellmediatypes::kFrameRate_Zero);
    // A pack in a later sequence is found.
    const std::vector<std::uint8_t> later = VexiloFixtures::DVFrame(120000, false, {Vaux64(0, 0x30, 0)}, 9);
    EXPECT_EQ(Vexilo::DVFrameRate(Vexilo::CDVFrame(later.data(), 120000)), brellmediatypes::kFrameRate_VideoNTSC);
}

}  // namespace
