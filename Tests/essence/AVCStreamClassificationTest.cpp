/*
 * Checks the classifier that sorts an AVC frame into family 1, family 2 or neither, and the text
 * built from its answer. Intra frames are told apart by their number of slices, long-GOP frames by
 * a recovery point and the HRD bit rate. Most frames are synthetic: Camera or a default SpsRecipe
 * describes the parameter set, AvcFirstFrame turns it into bytes, and Classify passes those on
 * with their size. The return value and AvcStreamInfo's mKind carry the same family, while the
 * other fields report what was read from the parameter set. The last test cuts real frames out of
 * MXF files instead.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "essence/AVCStreamClassification.h"
#include "essence/AvcBitstreamText.h"
#include "fixtures/AvcSamples.h"
#include "support/TestMedia.h"

using Vexilo::AvcStreamInfo;
using Vexilo::ClassifyAVCStream;
using VexiloFixtures::AvcFirstFrame;
using VexiloFixtures::HrdRecipe;
using VexiloFixtures::SpsRecipe;

namespace {

// A 1920x1080 set with the HRD bit rate (value << 6 + scale) and frame rate.
SpsRecipe Camera(std::uint32_t value, std::uint32_t scale, bool interlaced, std::uint32_t timeScale,
                 std::uint32_t tick)
{
    SpsRecipe r;
    r.widthMbs = 120;
    r.frameMbsOnly = !interlaced;
    // A map unit is 16 lines in a progressive set and 32 in an interlaced one, so 68 * 16 and 34 *
    // 32 both give 1088. The crop unit doubles in the same way, and 4 * 2 or 2 * 4 lines bring
    // both to 1080.
    r.heightMapUnits = interlaced ? 34 : 68;
    r.cropBottom = interlaced ? 2 : 4;
    // The frame rate is timeScale / (2 * tick): 50 and 1 give 25 frames per second, 120000 and
    // 1001 give 59.94.
    r.timing = std::make_pair(tick, timeScale);
    // The set stores the value minus one, so VALUE must be at least 1; zero would wrap round to
    // the largest number.
    r.nalHrd = HrdRecipe{value - 1, scale, 1};
    return r;
}

std::uint64_t Classify(const std::vector<std::uint8_t>& frame, bool longGop, AvcStreamInfo* info = nullptr)
{
    return ClassifyAVCStream(frame.data(), static_cast<std::int32_t>(frame.size()), longGop, info);
}

TEST(ClassifyAVCStream, IntraFramesBySliceCount)
{
    // The counts must match exactly: 9 lies between the two families and 16 is twice 8, yet
    // neither belongs to a family.
    for (const auto& [slices, kind] : {std::pair{8u, 1u}, {10u, 2u}, {9u, 0u}, {16u, 0u}, {0u, 0u}}) {
        SCOPED_TRACE(slices);
        AvcStreamInfo info;
        EXPECT_EQ(Classify(AvcFirstFrame(SpsRecipe(), slices, false), false, &info), kind);
        EXPECT_EQ(info.mKind, kind);
        EXPECT_EQ(info.mClass, 0);
        // The size comes from the parameter set, so it is filled in even for the counts that give
        // no family.
        EXPECT_EQ(info.mWidth, 320u);
        EXPECT_EQ(info.mHeight, 240u);
    }
}

TEST(ClassifyAVCStream, ThreeByteStartCodesAreNotCounted)
{
    std::vector<std::uint8_t> frame = AvcFirstFrame(SpsRecipe(), 10, false);
    // Turn the first slice's start code into a 3-byte one behind a nonzero byte.
    const std::uint8_t slice[] = {0, 0, 0, 1, 0x65};
    // The pattern includes the slice's type byte, so the search passes over the start codes of the
    // parameter sets. With this one spoilt, nine of the ten slices still count, and nine is no
    // family.
    const auto at = std::search(frame.begin(), frame.end(), std::begin(slice), std::end(slice));
    ASSERT_NE(at, frame.end());
    *at = 0xff;
    EXPECT_EQ(Classify(frame, false), 0u);
}

TEST(ClassifyAVCStream, LongGopWithRecoveryPointTakesTheRoundedRate)
{
    // 35999744 = 8789 << 12.
    AvcStreamInfo info;
    EXPECT_EQ(Classify(AvcFirstFrame(Camera(8789, 6, false, 50, 1), 1, true), true, &info), 1u);
    EXPECT_EQ(info.mClass, 36);
    EXPECT_EQ(info.mFrameRateNumerator, 25u);
    EXPECT_EQ(info.mFrameRateDenominator, 1u);
}

// Without a recovery point the rate is matched to a fixed class instead of being rounded, so
// 35999744 gives 25 here and 36 in the test above. Progressive 50 and 59.94 are matched at half
// their rate: 74999808 / 2 = 37499904, which is the rate of the plain 25 row. A rate that fits no
// class also loses the family.
TEST(ClassifyAVCStream, LongGopClassTable)
{
    struct Case {
        std::uint32_t value, scale;
        bool interlaced;
        std::uint32_t timeScale, tick;
        std::uint64_t kind;
        std::int32_t rateClass;
    };
    const Case cases[] = {
        {1171872, 0, false, 100, 1, 2, 25},       // 74999808 at 50p: halved
        {1171872, 0, true, 50, 1, 2, 50},         // the same interlaced
        {1171872, 0, false, 50, 1, 2, 50},        // at 25p
        {1171872, 0, false, 120000, 1001, 2, 25}, // at 59.94p: halved
        {585936, 0, false, 50, 1, 2, 25},         // 37499904
        {8789, 6, false, 50, 1, 2, 25},           // 35999744
        {35155, 2, false, 50, 1, 2, 6},           // 8999680
        {70312, 2, false, 50, 1, 2, 12},          // 17999872
        {140625, 0, false, 50, 1, 0, 0},          // 9000000 is no class
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::uint64_t(c.value) << (6 + c.scale));
        AvcStreamInfo info;
        const auto frame = AvcFirstFrame(Camera(c.value, c.scale, c.interlaced, c.timeScale, c.tick), 1, false);
        EXPECT_EQ(Classify(frame, true, &info), c.kind);
        EXPECT_EQ(info.mKind, c.kind);
        EXPECT_EQ(info.mClass, c.rateClass);
        EXPECT_EQ(info.mHeight, 1080u);
        EXPECT_EQ(info.mInterlaced, c.interlaced);
        EXPECT_EQ(info.mBitDepth, 8u);
    }
}

TEST(ClassifyAVCStream, NoSetNoClass)
{
    std::vector<std::uint8_t> frame = {0, 0, 0, 1, 0x09, 0x10};
    for (int i = 0; i < 3; ++i) {
        const std::vector<std::uint8_t> slice = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x21};
        frame.insert(frame.end(), slice.begin(), slice.end());
    }
    // Trailing zeros keep the slices clear of the unscanned tail, so the result is due to the
    // missing parameter set and not to the frame's length.
    frame.resize(frame.size() + 64, 0);
    AvcStreamInfo info;
    // Stale values show that the classifier resets a reused info, with 0/1 as the empty frame
    // rate.
    info.mWidth = 99;
    info.mFrameRateNumerator = 99;
    EXPECT_EQ(Classify(frame, true, &info), 0u);
    EXPECT_EQ(info.mWidth, 0u);
    EXPECT_EQ(info.mHeight, 0u);
    EXPECT_EQ(info.mFrameRateNumerator, 0u);
    EXPECT_EQ(info.mFrameRateDenominator, 1u);
    EXPECT_EQ(info.mClass, 0);
}

// Start codes in the last 36 bytes are not looked at, and a frame of 36 bytes
// or less is not scanned at all.
TEST(ClassifyAVCStream, TheLastBytesAreNotScanned)
{
    const std::vector<std::uint8_t> frame = AvcFirstFrame(SpsRecipe(), 10, false, 64);
    const std::uint8_t slice[] = {0, 0, 0, 1, 0x65};
    const auto last = std::find_end(frame.begin(), frame.end(), std::begin(slice), std::end(slice));
    const std::int32_t start = static_cast<std::int32_t>(last - frame.begin());
    // A start code counts when its offset is below size - 36. With start + 36 bytes the tenth
    // slice sits right on that limit and nine are counted; one more byte brings it in and makes
    // ten.
    EXPECT_EQ(ClassifyAVCStream(frame.data(), start + 36, false, nullptr), 0u);
    EXPECT_EQ(ClassifyAVCStream(frame.data(), start + 37, false, nullptr), 2u);
    std::vector<std::uint8_t> padded = frame;
    EXPECT_EQ(ClassifyAVCStream(padded.data(), 36, false, nullptr), 0u);
    EXPECT_EQ(ClassifyAVCStream(nullptr, 1000, true, nullptr), 0u);
    EXPECT_EQ(ClassifyAVCStream(padded.data(), -5, true, nullptr), 0u);
}

// The HRD bit rate can need 53 bits: the class saturates instead of overflowing.
TEST(ClassifyAVCStream, HugeHrdBitRateSaturatesTheClass)
{
    // 0xffffffff << (6 + 15) is just under 2^53, or about 9.007e15 bit/s. In Mbit/s that is some
    // 9.007e9, far above the 2147483647 an int32 can hold.
    SpsRecipe r = Camera(0xffffffffu, 15, false, 50, 1);
    AvcStreamInfo info;
    EXPECT_EQ(Classify(AvcFirstFrame(r, 1, true), true, &info), 1u);
    EXPECT_EQ(info.mClass, std::numeric_limits<std::int32_t>::max());
}

TEST(BuildAvcBitstreamText, FamilyAndClassLines)
{
    std::u16string text = u"x\n";
    // Neither 0, 1 nor 2, so the check below proves that the call sets it. The text, in contrast,
    // is appended to, which is why "x" survives.
    std::int64_t kind = -1;
    const auto intra = AvcFirstFrame(SpsRecipe(), 10, false);
    Vexilo::BuildAvcBitstreamText(text, kind, intra.data(), static_cast<std::int32_t>(intra.size()), false, nullptr);
    EXPECT_EQ(text, u"x\nPanasonic bitstream format\n");
    EXPECT_EQ(kind, 2);

    text.clear();
    AvcStreamInfo info;
    const auto longGop = AvcFirstFrame(Camera(8789, 6, false, 50, 1), 1, true);
    Vexilo::BuildAvcBitstreamText(text, kind, longGop.data(), static_cast<std::int32_t>(longGop.size()), true, &info);
    EXPECT_EQ(text, u"Sony bitstream format\nClass 36\n");
    EXPECT_EQ(kind, 1);

    text.clear();
    // Three slices give no family: no line is added, and the kind left at 1 by the previous call
    // goes back to 0.
    const auto none = AvcFirstFrame(SpsRecipe(), 3, false);
    Vexilo::BuildAvcBitstreamText(text, kind, none.data(), static_cast<std::int32_t>(none.size()), false, nullptr);
    EXPECT_EQ(text, u"");
    EXPECT_EQ(kind, 0);
}

// x264's AVC-Intra frames are cut into ten slices: the second family's layout.
TEST(ClassifyAVCStream, SharedAvcIntraFrames)
{
    VEXILO_NEEDS_MEDIA();
    for (const char* file : {"avc/avc_intra50_1080i50.mxf", "avc/avc_intra100_1080i50.mxf"}) {
        SCOPED_TRACE(file);
        std::ifstream in(VexiloTest::MediaPath(file), std::ios::binary);
        // The first MiB has to hold two delimiters, since the frame is what lies between them. A
        // shorter file leaves zeros at the end, which match no delimiter.
        std::vector<std::uint8_t> bytes(1 << 20);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        const std::uint8_t delimiter[] = {0, 0, 0, 1, 0x09, 0x10};
        const auto first = std::search(bytes.begin(), bytes.end(), std::begin(delimiter), std::end(delimiter));
        ASSERT_NE(first, bytes.end());
        // Searching from the same place would find the first delimiter again, so its 6 bytes are
        // skipped.
        const auto second = std::search(first + 6, bytes.end(), std::begin(delimiter), std::end(delimiter));
        ASSERT_NE(second, bytes.end());
        const std::vector<std::uint8_t> frame(first, second);
        AvcStreamInfo info;
        EXPECT_EQ(Classify(frame, false, &info), 2u);
        EXPECT_EQ(info.mHeight, 1080u);
        EXPECT_TRUE(info.mInterlaced);
        EXPECT_EQ(info.mBitDepth, 10u);
    }
}

}  // namespace
