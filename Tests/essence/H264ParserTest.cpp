/*
 * Tests the H.264 bit reader and the parsing of sequence parameter sets and slice headers, mostly
 * on sets that a recipe turns into bits. Parse escapes such a set as it would stand in a stream
 * and feeds it to the parser, whose accessors then derive frame size, frame rate, bit depth and
 * HRD bit rate from the stored fields. A parser may be reused: each parse replaces the state of
 * the one before, and a refused set makes the accessors answer their "none" values. The last test
 * compares real files with reference readings.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>

#include <nlohmann/json.hpp>

#include "essence/H264Parser.h"
#include "fixtures/AvcSamples.h"
#include "support/Reference.h"
#include "support/TestMedia.h"

using Vexilo::H264BitReader;
using Vexilo::H264Parser;
using VexiloFixtures::SpsRecipe;
using VexiloFixtures::SpsRbsp;

namespace {

// Parses the escaped set, as the bytes after the NAL header stand in a stream.
bool Parse(H264Parser& parser, const SpsRecipe& recipe)
{
    const std::vector<std::uint8_t> bytes = VexiloFixtures::EscapeRbsp(SpsRbsp(recipe));
    return parser.ParseSPS(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

// Both values start at 7, which no expected size contains, so an accessor that leaves its outputs
// alone is noticed.
std::pair<std::uint32_t, std::uint32_t> FrameSize(const H264Parser& parser)
{
    std::uint32_t width = 7, height = 7;
    parser.GetFrameSize(width, height);
    return {width, height};
}

std::pair<std::int32_t, std::int32_t> FrameRate(const H264Parser& parser)
{
    std::int32_t numerator = 7, denominator = 7;
    parser.GetFrameRate(numerator, denominator);
    return {numerator, denominator};
}

// Both forms give 1920x1080 from 120 x 16 = 1920 and 68 x 16 = 1088. Progressive 4:2:0 crops in
// units of 2 lines, 4 x 2 = 8. Interlaced map units cover two macroblock rows, so 34 of them
// suffice, and a crop unit is 4 lines, 2 x 4 = 8.
SpsRecipe HD(bool interlaced)
{
    SpsRecipe r;
    r.widthMbs = 120;
    r.frameMbsOnly = !interlaced;
    r.heightMapUnits = interlaced ? 34 : 68;
    r.cropBottom = interlaced ? 2 : 4;
    return r;
}

TEST(H264BitReader, DropsTheEmulationPreventionByte)
{
    H264Parser parser;
    const std::uint8_t bytes[] = {0x00, 0x00, 0x03, 0x01};
    parser.SetReader(bytes, sizeof bytes);
    // The 03 after two zero bytes is not payload, so the four bytes hold 24 bits: 00 00 01.
    EXPECT_EQ(parser.ReadBits(24), 0x000001u);
    EXPECT_EQ(parser.ReaderError(), H264BitReader::kNone);
    // A read past the end yields one bits and sets the error; the caller has to ask for the error,
    // as the value alone does not show it.
    EXPECT_EQ(parser.ReadBits(1), 1u);
    EXPECT_EQ(parser.ReaderError(), H264BitReader::kPastTheEnd);
}

TEST(H264BitReader, ExpGolombCodesAndTheirBounds)
{
    H264Parser parser;
    VexiloFixtures::BitWriter w;
    // The codes for 0, 1 and 2 are 1, 010 and 011. 0xfffffffe is the largest value: its code has
    // 31 zeros and then the 32 bits of 0xffffffff.
    for (std::uint32_t v : {0u, 1u, 2u, 254u, 65535u, 0xfffffffeu})
        w.UE(v);
    // Signed values alternate over the unsigned codes: 1 becomes 1, -1 becomes 2, 127 becomes 253
    // and -128 becomes 256. The largest 32-bit value maps to 0xfffffffd, which still fits.
    for (std::int32_t v : {0, 1, -1, 127, -128, std::numeric_limits<std::int32_t>::max()})
        w.SE(v);
    const std::vector<std::uint8_t> bytes = VexiloFixtures::EscapeRbsp(w.Bytes());
    parser.SetReader(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    for (std::uint32_t v : {0u, 1u, 2u, 254u, 65535u, 0xfffffffeu})
        EXPECT_EQ(parser.ReadUE(), v);
    for (std::int32_t v : {0, 1, -1, 127, -128, std::numeric_limits<std::int32_t>::max()})
        EXPECT_EQ(parser.ReadSE(), v);
    EXPECT_EQ(parser.ReaderError(), H264BitReader::kNone);

    // 32 zero bits before the 1: a prefix no code of 32 bits has.
    const std::uint8_t longPrefix[] = {0, 0, 0, 0, 0x80, 0xff, 0xff, 0xff, 0xff};
    parser.SetReader(longPrefix, sizeof longPrefix);
    // An overlong prefix answers 0 and has its own error, so it can be told from data that has
    // merely run out.
    EXPECT_EQ(parser.ReadUE(), 0u);
    EXPECT_EQ(parser.ReaderError(), H264BitReader::kLongExpGolombPrefix);

    // A prefix that runs into the end of the bytes stops there.
    const std::uint8_t zeros[] = {0, 0};
    parser.SetReader(zeros, sizeof zeros);
    parser.ReadUE();
    EXPECT_EQ(parser.ReaderError(), H264BitReader::kPastTheEnd);
    // A null pointer with length 0 is allowed input: the first read is already past the end, and
    // three one bits make 7.
    parser.SetReader(nullptr, 0);
    EXPECT_EQ(parser.ReadBits(3), 7u);
    EXPECT_EQ(parser.ReaderError(), H264BitReader::kPastTheEnd);
}

TEST(H264Parser, FrameSizeFromMacroblocksAndCropping)
{
    H264Parser parser;
    ASSERT_TRUE(Parse(parser, HD(false)));
    EXPECT_EQ(FrameSize(parser), std::make_pair(1920u, 1080u));
    EXPECT_FALSE(parser.IsInterlaced());
    ASSERT_TRUE(Parse(parser, HD(true)));
    EXPECT_EQ(FrameSize(parser), std::make_pair(1920u, 1080u));
    EXPECT_TRUE(parser.IsInterlaced());

    // 4:2:2 crops whole lines vertically, 4:4:4 single samples both ways.
    SpsRecipe r = HD(false);
    r.profile = 122;
    r.chromaFormat = 2;
    r.cropBottom = 8;
    r.cropRight = 4;
    ASSERT_TRUE(Parse(parser, r));
    // In 4:2:2 a horizontal crop unit is two samples and a vertical one a single line: 1920 - 4 x
    // 2 = 1912 and 1088 - 8 = 1080.
    EXPECT_EQ(FrameSize(parser), std::make_pair(1912u, 1080u));
    r.profile = 244;
    r.chromaFormat = 3;
    ASSERT_TRUE(Parse(parser, r));
    // In 4:4:4 both units are one sample, so the same crop of 4 now gives 1920 - 4 = 1916.
    EXPECT_EQ(FrameSize(parser), std::make_pair(1916u, 1080u));
}

TEST(H264Parser, ChromaFieldsOnlyForTheHighProfiles)
{
    H264Parser parser;
    SpsRecipe r = HD(false);
    r.profile = 122;
    r.chromaFormat = 2;
    r.bitDepthLumaMinus8 = 2;
    r.bitDepthChromaMinus8 = 2;
    ASSERT_TRUE(Parse(parser, r));
    EXPECT_TRUE(parser.GetState().mSps.mChromaFieldsPresent);
    EXPECT_EQ(parser.GetState().mSps.mChromaFormatIdc, 2u);
    EXPECT_EQ(parser.GetBitDepth(), 10u);

    // Luma has 10 bits and chroma 8. There is no single depth to report, so the answer is 0
    // although the set parses.
    r.bitDepthChromaMinus8 = 0;
    ASSERT_TRUE(Parse(parser, r));
    EXPECT_EQ(parser.GetBitDepth(), 0u);

    // Main profile has no chroma fields: 4:2:0 and 8 bits, whatever a recipe says.
    r.profile = 77;
    ASSERT_TRUE(Parse(parser, r));
    EXPECT_FALSE(parser.GetState().mSps.mChromaFieldsPresent);
    EXPECT_EQ(parser.GetState().mSps.mChromaFormatIdc, 1u);
    EXPECT_EQ(parser.GetBitDepth(), 8u);
    // The crop of 4 removes 8 lines only in 4:2:0 units. Had the recipe's 4:2:2 been used, the
    // height would be 1084.
    EXPECT_EQ(FrameSize(parser), std::make_pair(1920u, 1080u));
}

TEST(H264Parser, ScalingListsPictureOrderAndVuiAreReadThrough)
{
    H264Parser parser;
    // The fields lie in the bit stream without markers, so one field read with the wrong length
    // shifts all that follow. The values checked near the end of the set therefore also prove the
    // reading of the parts before them.
    SpsRecipe r = HD(false);
    r.scalingLists = true;
    r.pocType = 1;
    r.refFrameOffsets = {1, -2, 3};
    // 255 means an explicit aspect ratio, so the width and height follow in the stream.
    r.sarIdc = 255;
    r.sarWidth = 4;
    r.sarHeight = 3;
    // A tick is 1001/60000 s and a frame lasts two ticks: 60000 / (2 x 1001) reduces to
    // 30000/1001.
    r.timing = std::make_pair(1001u, 60000u);
    r.nalHrd = VexiloFixtures::HrdRecipe{35154, 2, 2};
    // The second HRD set has other numbers than the first, so a mix-up between the two would
    // change the bit rate.
    r.vclHrd = VexiloFixtures::HrdRecipe{999, 0, 1};
    r.bitstreamRestriction = true;
    ASSERT_TRUE(Parse(parser, r));
    const auto& s = parser.GetState().mSps;
    EXPECT_EQ(s.mScalingList4x4[0][0], 16);
    EXPECT_EQ(s.mScalingList8x8[1][3], 16);
    EXPECT_EQ(s.mNumRefFramesInPicOrderCntCycle, 3u);
    EXPECT_EQ(s.mOffsetForRefFrame[1], -2);
    EXPECT_EQ(s.mVui.mSarWidth, 4u);
    EXPECT_EQ(s.mVui.mSarHeight, 3u);
    EXPECT_EQ(s.mVui.mColourPrimaries, 1u);
    EXPECT_EQ(s.mVui.mNalHrd.mCpbCount, 2u);
    EXPECT_EQ(s.mVui.mMaxDecFrameBuffering, 4u);
    EXPECT_EQ(FrameSize(parser), std::make_pair(1920u, 1080u));
    EXPECT_EQ(FrameRate(parser), std::make_pair(30000, 1001));
    // The stored value is one less than the factor, and the shift is 6 plus the scale of 2: (35154
    // + 1) x 256.
    EXPECT_EQ(parser.GetHrdBitRate(), 8999680u);  // 35155 << 8
}

TEST(H264Parser, FrameRateWithoutUsableTiming)
{
    H264Parser parser;
    SpsRecipe r = HD(false);
    ASSERT_TRUE(Parse(parser, r));
    // "No rate" is 0/1 and not 0/0, so the denominator can still be divided by.
    EXPECT_EQ(FrameRate(parser), std::make_pair(0, 1));
    // A zero tick gives no frame rate instead of a division by zero.
    r.timing = std::make_pair(0u, 50u);
    ASSERT_TRUE(Parse(parser, r));
    EXPECT_EQ(FrameRate(parser), std::make_pair(0, 1));
    // Twice a tick of 2^30 does not fit 32 signed bits; in 64 bits it is exact.
    r.timing = std::make_pair(1u << 30, 1u << 31);
    ASSERT_TRUE(Parse(parser, r));
    // 2^31 / (2 x 2^30) reduces to 1/1; computed in 32 bits, the doubled tick would already have
    // overflowed.
    EXPECT_EQ(FrameRate(parser), std::make_pair(1, 1));
    // Terms that stay above 32 signed bits after reduction are no usable rate.
    r.timing = std::make_pair(0x80000000u, 0xffffffffu);
    ASSERT_TRUE(Parse(parser, r));
    // The fraction is (2^32 - 1) / 2^32. It has no common factor, and both terms exceed 2^31 - 1.
    EXPECT_EQ(FrameRate(parser), std::make_pair(0, 1));
}

TEST(H264Parser, HrdBitRateKeepsAll53Bits)
{
    H264Parser parser;
    SpsRecipe r = HD(false);
    r.nalHrd = VexiloFixtures::HrdRecipe{0xfffffffeu, 15, 1};
    ASSERT_TRUE(Parse(parser, r));
    // The factor has 32 bits and the shift is 6 + 15 = 21, which makes 53 bits; 32-bit arithmetic
    // would lose the upper part.
    EXPECT_EQ(parser.GetHrdBitRate(), std::uint64_t(0xffffffffu) << 21);
    // Only NAL HRD parameters count.
    r.nalHrd.reset();
    r.vclHrd = VexiloFixtures::HrdRecipe{1000, 0, 1};
    ASSERT_TRUE(Parse(parser, r));
    EXPECT_EQ(parser.GetHrdBitRate(), 0u);
}

// Sets that break the limits of the standard count as not parsed, and every
// accessor answers its "none".
TEST(H264Parser, SetsOutsideTheLimitsAreRefused)
{
    struct Case {
        const char* what;
        void (*change)(SpsRecipe&);
    };
    // Each change breaks one limit of a set that is otherwise valid. 1056 macroblocks are 16896
    // samples across; 1000 x 1000 exceeds the limit on the frame's area; crops of 480 + 480 units
    // of two samples remove all 1920 columns. An HRD may have 32 schedules and a picture order
    // cycle 255 offsets, so 33 and 256 are the first values beyond.
    const Case cases[] = {
        {"chroma format 4", [](SpsRecipe& r) { r.chromaFormat = 4; }},
        {"bit depth 15", [](SpsRecipe& r) { r.bitDepthLumaMinus8 = 7; }},
        {"picture order type 3", [](SpsRecipe& r) { r.pocType = 3; }},
        {"too wide", [](SpsRecipe& r) { r.widthMbs = 1056; }},
        {"too many macroblocks", [](SpsRecipe& r) { r.widthMbs = 1000, r.heightMapUnits = 1000; }},
        {"cropped away", [](SpsRecipe& r) { r.cropLeft = 480, r.cropRight = 480; }},
        {"33 schedules", [](SpsRecipe& r) { r.nalHrd = VexiloFixtures::HrdRecipe{1, 0, 33}; }},
        {"256 reference offsets",
         [](SpsRecipe& r) { r.pocType = 1, r.refFrameOffsets = std::vector<std::int32_t>(256, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        H264Parser parser;
        // A good set is parsed first, so the accessors could still answer 1920x1080 if the refusal
        // did not clear the state.
        ASSERT_TRUE(Parse(parser, HD(false)));
        SpsRecipe r = HD(false);
        // This timing would give 25/1, so an answer of 0/1 shows that a refused set does not leak
        // the fields read before the fault.
        r.timing = std::make_pair(1u, 50u);
        c.change(r);
        EXPECT_FALSE(Parse(parser, r));
        EXPECT_EQ(FrameSize(parser), std::make_pair(0u, 0u));
        EXPECT_EQ(FrameRate(parser), std::make_pair(0, 1));
        EXPECT_EQ(parser.GetBitDepth(), 0u);
        EXPECT_FALSE(parser.IsInterlaced());
    }
}

// Every cut of a set stays inside the bytes given; a set cut before its last
// field does not parse.
TEST(H264Parser, CutSetsStayInsideTheirBytes)
{
    SpsRecipe r = HD(true);
    // Lists, timing and HRD make the set long and varied, so the cuts fall inside many kinds of
    // field.
    r.scalingLists = true;
    r.timing = std::make_pair(1u, 50u);
    r.nalHrd = VexiloFixtures::HrdRecipe{35154, 2, 4};
    const std::vector<std::uint8_t> bytes = VexiloFixtures::EscapeRbsp(SpsRbsp(r));
    H264Parser parser;
    // The loop ends at two bytes less than the full set. A cut of just the last byte is left out,
    // because that byte may hold nothing but trailing bits, and the set could then parse.
    for (std::size_t cut = 0; cut + 1 < bytes.size(); ++cut) {
        // The cut copy on the heap, so that a read past it is a sanitizer error.
        std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        // An empty vector's data pointer is unspecified, so cut 0 passes null explicitly.
        EXPECT_FALSE(parser.ParseSPS(part.empty() ? nullptr : part.data(), static_cast<std::int32_t>(cut))) << cut;
    }
    // The whole set parses with the same parser, so the refusals above came from the cuts and left
    // nothing behind.
    EXPECT_TRUE(parser.ParseSPS(bytes.data(), static_cast<std::int32_t>(bytes.size())));
}

TEST(H264Parser, SliceHeaderFields)
{
    H264Parser parser;
    // -1 stands for "no slice parsed", because 0 is itself a slice type.
    EXPECT_EQ(parser.GetSliceType(), -1);
    VexiloFixtures::BitWriter w;
    w.UE(30);
    w.UE(7);
    w.UE(2);
    w.Trailing();
    ASSERT_TRUE(parser.ParseSliceHeader(w.Bytes().data(), static_cast<std::int32_t>(w.Bytes().size())));
    EXPECT_EQ(parser.GetSliceType(), 7);
    EXPECT_EQ(parser.GetState().mSlice.mFirstMbInSlice, 30u);
    EXPECT_EQ(parser.GetState().mSlice.mPicParameterSetId, 2u);
    // Eight zero bits are a prefix without its closing 1, so the header fails at its first field
    // and the earlier type 7 must not survive.
    const std::uint8_t cut[] = {0x00};
    EXPECT_FALSE(parser.ParseSliceHeader(cut, 1));
    EXPECT_EQ(parser.GetSliceType(), -1);
}

std::vector<std::uint8_t> ReadStart(const std::filesystem::path& path, std::size_t count)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(count);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    // Shrinks the buffer to what was read: a file shorter than count gives fewer bytes, and one
    // that cannot be opened gives none.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The first sequence parameter set of each AVC file of the shared media against
// ffprobe's reading of the stream.
TEST(H264Parser, SetsOfTheSharedMedia)
{
    VEXILO_NEEDS_MEDIA();
    for (const char* file : {"avc/avc_intra50_1080i50.mxf", "avc/avc_intra100_1080i50.mxf",
                             "avc/h264_high422_intra_10bit_320x240.mxf", "avc/h264_high_longgop_320x240.mxf",
                             "avc/h264_hdr_pq_tagged_320x240.mxf"}) {
        SCOPED_TRACE(file);
        const std::vector<std::uint8_t> bytes = ReadStart(VexiloTest::MediaPath(file), 1 << 16);
        // A four-byte start code and the NAL header 0x67, whose low five bits are type 7, a
        // sequence parameter set. The search covers the first 64 KiB of the file.
        const std::uint8_t start[] = {0, 0, 0, 1, 0x67};
        const auto at = std::search(bytes.begin(), bytes.end(), std::begin(start), std::end(start));
        ASSERT_NE(at, bytes.end());
        const std::size_t offset = static_cast<std::size_t>(at - bytes.begin()) + 5;
        H264Parser parser;
        // The length runs to the end of the buffer and not to the end of the set, so the parser
        // has to stop by itself after the last field.
        ASSERT_TRUE(parser.ParseSPS(bytes.data() + offset, static_cast<std::int32_t>(bytes.size() - offset)));

        const nlohmann::json reference = VexiloTest::LoadReference(file);
        nlohmann::json video;
        for (const auto& stream : reference["ffprobe"]["streams"])
            if (stream["codec_type"] == "video")
                video = stream;
        std::uint32_t width = 0, height = 0;
        parser.GetFrameSize(width, height);
        EXPECT_EQ(width, video["width"].get<std::uint32_t>());
        EXPECT_EQ(height, video["height"].get<std::uint32_t>());
        const std::string format = video["pix_fmt"].get<std::string>();
        // ffprobe gives the depth in the pixel format's name: yuv422p10le contains "10le", and
        // names without it count as 8 bits here.
        EXPECT_EQ(parser.GetBitDepth(), format.find("10le") != std::string::npos ? 10u : 8u) << format;
        EXPECT_EQ(parser.IsInterlaced(), video["field_order"].get<std::string>() != "progressive");
    }
}

}  // namespace
