/*
 * Checks the picture analysis rule by rule on hand-built descriptors, so no media is read. The
 * FirstStep tests fill an EssenceDescriptorInfo, build a FirstStepDescriptor over it and a
 * HostRecord, call Analyze, and then read the results from the descriptor or through host.Image().
 * The helpers for pixel aspect, bit rate, reduced sizes and camera files are called directly,
 * without Analyze. Damaged sizes and edit rates must end in InvalidFormat, while an unusable
 * aspect ratio only falls back to square pixels.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "AnalysisFixture.h"

using MXF::SDK::Types::Rational;
using Vexilo::EssenceDescriptorInfo;
using Vexilo::ImageInfoRecord;
using Vexilo::PictureFields;

namespace {

// An empty optional is an item the descriptor does not carry, which differs from zero: 1440x540
// with layout 0 stays 540 high, but with no layout it doubles to 1080. Rows are filled by
// position, so the field order must match them. The name ends up in the test's name, so it must be
// unique and hold only letters, digits or underscores.
struct FirstStepCase {
    const char* name;
    std::optional<std::uint8_t> layout;
    std::optional<std::uint32_t> storedWidth, storedHeight, displayWidth, displayHeight;
    std::optional<std::uint8_t> dominance;
    std::int32_t width, height;
    std::uint8_t fieldType;
};

class FirstStep : public ::testing::TestWithParam<FirstStepCase> {};

TEST_P(FirstStep, FrameSizeAndFieldOrder)
{
    const FirstStepCase& c = GetParam();
    EssenceDescriptorInfo info;
    info.mPicture.mFrameLayout = c.layout;
    info.mPicture.mStoredWidth = c.storedWidth;
    info.mPicture.mStoredHeight = c.storedHeight;
    info.mPicture.mDisplayWidth = c.displayWidth;
    info.mPicture.mDisplayHeight = c.displayHeight;
    info.mPicture.mFieldDominance = c.dominance;
    EssenceTest::HostRecord host;
    EssenceTest::FirstStepDescriptor d(info, host.Image(), nullptr);
    ASSERT_TRUE(d.Analyze());
    ImageInfoRecord r = host.Image();
    EXPECT_EQ(r.Width(), c.width);
    EXPECT_EQ(r.Height(), c.height);
    EXPECT_EQ(r.FieldType(), c.fieldType);
    // Depth and the three fixed fields do not depend on the row: progressive and interlaced
    // pictures expect the same values.
    EXPECT_EQ(r.Get<std::uint16_t>(ImageInfoRecord::kDepth), 32);
    EXPECT_EQ(r.Get<std::uint8_t>(ImageInfoRecord::kFixed20), 5);
    EXPECT_EQ(r.Get<std::uint32_t>(ImageInfoRecord::kFixed48), 1u);
    EXPECT_EQ(r.Get<std::uint32_t>(ImageInfoRecord::kFixed52), 1u);
    EXPECT_TRUE(host.GuardsIntact());
}

// Stored heights are doubled first and corrected after: 544 per field gives 1088, which becomes
// 1080. A display size replaces the stored one and skips that correction, so a display height of
// 1088 stays. With separate fields, a display height of 288 against 304 stored lines is per field
// and doubles to 576, while 576 against the same 304 is already the frame height. Dominance 2
// changes the field type from 1 to 2, but only for an interlaced picture.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FirstStep,
    ::testing::Values(
        FirstStepCase{"StoredHeight1088BecomesFrame1080", 0, 1920, 1088, {}, {}, {}, 1920, 1080, 0},
        FirstStepCase{"DisplaySizesWinUnchanged", 0, 1920, 1088, 1920, 1088, {}, 1920, 1088, 0},
        FirstStepCase{"SeparateFieldsDoubleStoredHeight", 1, 1920, 540, {}, {}, {}, 1920, 1080, 1},
        FirstStepCase{"FieldHeight544BecomesFrame1080", 1, 1920, 544, {}, {}, {}, 1920, 1080, 1},
        FirstStepCase{"DisplayHeightPerFieldIsDoubled", 1, 720, 304, 720, 288, {}, 720, 576, 1},
        FirstStepCase{"DisplayHeightPerFrameIsKept", 1, 720, 304, 720, 576, {}, 720, 576, 1},
        FirstStepCase{"WidePictureWithoutLayoutIsAField", {}, 1440, 540, {}, {}, {}, 1440, 1080, 1},
        FirstStepCase{"WidePictureWithLayoutStaysProgressive", 0, 1440, 540, {}, {}, {}, 1440, 540, 0},
        FirstStepCase{"DominanceTwoIsLowerFieldFirst", 1, 720, 256, 720, 243, 2, 720, 486, 2},
        FirstStepCase{"DominanceOnProgressiveIgnored", 0, 720, 576, {}, {}, 2, 720, 576, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture descriptor without a frame size, or with one no picture has, is
// damaged: the analysis ends with the library's format error.
TEST(FirstStep, MissingOrImpossibleFrameSizeEndsTheAnalysis)
{
    struct Sizes {
        std::optional<std::uint32_t> width, height;
    };
    // The first pair lacks both sizes and the next two lack one, so a single missing size is
    // enough to fail. The last height would turn into -1 as a signed 32-bit value.
    for (const Sizes& s : {Sizes{}, Sizes{1920, {}}, Sizes{{}, 1080}, Sizes{70000, 1080}, Sizes{1920, 0xffffffffu}}) {
        EssenceDescriptorInfo info;
        info.mPicture.mStoredWidth = s.width;
        info.mPicture.mStoredHeight = s.height;
        EssenceTest::HostRecord host;
        EssenceTest::FirstStepDescriptor d(info, host.Image(), nullptr);
        EXPECT_THROW(d.Analyze(), MXF::SDK::Exceptions::InvalidFormat)
            << s.width.value_or(0) << " x " << s.height.value_or(0);
    }
}

struct AspectCase {
    std::int32_t width, height;
    Rational aspect;
    std::int32_t numerator, denominator;
};

class PixelAspect : public ::testing::TestWithParam<AspectCase> {};

TEST_P(PixelAspect, FromDisplayAspect)
{
    const AspectCase& c = GetParam();
    EssenceTest::HostRecord host;
    ImageInfoRecord r = host.Image();
    r.SetWidth(c.width);
    r.SetHeight(c.height);
    Vexilo::SetPixelAspectRatio(r, c.aspect);
    EXPECT_EQ(r.PixelAspectNumerator(), c.numerator);
    EXPECT_EQ(r.PixelAspectDenominator(), c.denominator);
}

// The pixel aspect is the display aspect times height over width, reduced: 16*576 / (9*720) =
// 9216/6480 = 64/45. For 1921x1081 the fraction 17296/17289 does not reduce, and the result is
// given in ten-thousandths, 10004/10000. A zero or negative term in the aspect gives 1:1 instead
// of an error.
INSTANTIATE_TEST_SUITE_P(Ratios, PixelAspect,
                         ::testing::Values(AspectCase{1920, 1080, {16, 9}, 1, 1}, AspectCase{720, 486, {4, 3}, 9, 10},
                                           AspectCase{720, 576, {16, 9}, 64, 45},
                                           AspectCase{1921, 1081, {16, 9}, 10004, 10000},
                                           AspectCase{720, 576, {0, 1}, 1, 1}, AspectCase{720, 576, {4, 0}, 1, 1},
                                           AspectCase{720, 576, {-4, 3}, 1, 1}));

// The width is a divisor here, so a usable aspect has no answer at width 0 and the 1:1 fallback
// does not apply.
TEST(PixelAspect, ValidAspectOverZeroWidthEndsTheAnalysis)
{
    EssenceTest::HostRecord host;
    ImageInfoRecord r = host.Image();
    r.SetWidth(0);
    r.SetHeight(576);
    EXPECT_THROW(Vexilo::SetPixelAspectRatio(r, {4, 3}), MXF::SDK::Exceptions::InvalidFormat);
}

// The low 32 bits of the bytes a second, times 8; a frame size and rate far
// beyond 64 bits of product still give those bits.
TEST(ConstantFrameBitRate, LowBitsOfTheByteRate)
{
    // The byte rate is cut to a whole number before the times 8: 232448 * 30000 / 1001 is
    // 6966473.5, and 6966473 * 8 = 55731784. Multiplying first would give 55731788.
    EXPECT_EQ(Vexilo::ConstantFrameBitRate(Rational(30000, 1001), 232448), 55731784u);
    // The product needs about 71 bits. The 2^40 part adds nothing to the low 32 bits, which leaves
    // 2147483647; the times 8 must then be done in 64 bits.
    EXPECT_EQ(Vexilo::ConstantFrameBitRate(Rational(2147483647, 1), (std::uint64_t(1) << 40) + 1),
              std::uint64_t(2147483647) * 8);
    EXPECT_EQ(Vexilo::ConstantFrameBitRate(Rational(25, 1), 0), 0u);
}

TEST(FirstStep, EditRateAndAspectFromTheDescriptor)
{
    EssenceDescriptorInfo info;
    info.mPicture.mStoredWidth = 720;
    info.mPicture.mStoredHeight = 576;
    info.mPicture.mSampleRate = Rational(25, 1);
    info.mPicture.mAspectRatio = Rational(16, 9);
    EssenceTest::HostRecord host;
    EssenceTest::FirstStepDescriptor d(info, host.Image(), nullptr);
    ASSERT_TRUE(d.Analyze());
    EXPECT_EQ(d.mEditRate, Rational(25, 1));
    EXPECT_EQ(d.mAspectRatio, Rational(16, 9));
    EXPECT_EQ(host.Image().PixelAspectNumerator(), 64);
    EXPECT_EQ(host.Image().PixelAspectDenominator(), 45);
}

// An edit rate is divided by everywhere later (ticks per frame, hours, audio
// cadence); a file that gives one with a zero term is refused as damaged.
TEST(FirstStep, EditRateWithAZeroTermIsRefusedAsDamaged)
{
    // A negative rate is refused like one with a zero term. A missing rate is no error: the size
    // table above sets none and Analyze succeeds.
    for (const Rational rate : {Rational(25, 0), Rational(0, 1), Rational(0, 0), Rational(-25, 1)}) {
        EssenceDescriptorInfo info;
        info.mPicture.mStoredWidth = 720;
        info.mPicture.mStoredHeight = 576;
        info.mPicture.mSampleRate = rate;
        EssenceTest::HostRecord host;
        EssenceTest::FirstStepDescriptor d(info, host.Image(), nullptr);
        EXPECT_THROW(d.Analyze(), MXF::SDK::Exceptions::InvalidFormat) << rate.numerator << "/" << rate.denominator;
    }
}

// The company name must match whole, so one extra letter at the end is enough to fail. An empty
// version does not count as below four.
TEST(FirstStep, LegacyMatroxOnlyBelowVersionFour)
{
    const struct {
        const char16_t* company;
        const char16_t* version;
        bool legacy;
    } cases[] = {{u"Matrox Electronic", u"3.5", true},   {u"Matrox Electronic", u"3.02.0004", true},
                 {u"Matrox Electronic", u"4.0", false},  {u"Matrox Electronic", u"", false},
                 {u"Matrox Electronics", u"3.0", false}, {u"Vexilo", u"1.0", false}};
    for (const auto& c : cases) {
        EssenceDescriptorInfo info;
        info.mCompanyName = c.company;
        info.mVersionString = c.version;
        info.mPicture.mStoredWidth = 720;
        info.mPicture.mStoredHeight = 576;
        EssenceTest::HostRecord host;
        EssenceTest::FirstStepDescriptor d(info, host.Image(), nullptr);
        d.Analyze();
        EXPECT_EQ(d.IsLegacyMatroxFile(), c.legacy);
    }
}

// Halving goes on from the last size and stops at an odd side: 1918 gives 959 and no more. It also
// stops at 480x270, although 240x135 would still be whole. The order counts, largest first, and
// the formats carry the descriptor's own pixel format.
TEST(ReducedSizes, HalvesWhereTheSizeDividesEvenly)
{
    const struct {
        std::int32_t width, height;
        std::vector<Vexilo::StreamFormat> formats;
    } cases[] = {
        {3840, 2160, {{1920, 1080, 7}, {960, 540, 7}, {480, 270, 7}}},
        {1920, 1080, {{960, 540, 7}, {480, 270, 7}}},
        {1919, 1080, {}},
        {1918, 1080, {{959, 540, 7}}},
    };
    for (const auto& c : cases) {
        EssenceDescriptorInfo info;
        EssenceTest::HostRecord host;
        EssenceTest::FirstStepDescriptor d(info, host.Image(), nullptr);
        d.mPixelFormat = 7;
        // The size is set after d is built and still reaches it, because host.Image() gives access
        // to the record d works on.
        host.Image().SetWidth(c.width);
        host.Image().SetHeight(c.height);
        Vexilo::AddReducedSizeFormats(d);
        EXPECT_EQ(d.mStreamFormats, c.formats) << c.width << "x" << c.height;
    }
}

TEST(CameraOPAtom, OnlyOPAtomFilesOfOtherWriters)
{
    EssenceDescriptorInfo info;
    info.mOperationalPatternKind = 1;
    info.mCompanyName = u"FFmpeg";
    EXPECT_TRUE(Vexilo::IsCameraOPAtomFile(info));
    info.mCompanyName = u"Avid Technology";
    EXPECT_FALSE(Vexilo::IsCameraOPAtomFile(info));
    info.mCompanyName = u"Marquis Broadcast";
    EXPECT_FALSE(Vexilo::IsCameraOPAtomFile(info));
    // Back to the writer accepted above, so only the changed pattern kind can cause the refusal.
    info.mCompanyName = u"FFmpeg";
    info.mOperationalPatternKind = 2;
    EXPECT_FALSE(Vexilo::IsCameraOPAtomFile(info));
}

}  // namespace
