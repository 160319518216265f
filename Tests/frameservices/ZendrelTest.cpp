/*
 * Checks the ZDR_ functions against values worked out by hand: which bit patterns count as planar
 * or packed, where the planes of a picture lie, which bytes a colour turns into, how overlapping
 * memory is copied and what A-law codes decode to. The fill tests start from memory set to 0xEE,
 * so a write outside the picture shows as a changed marker byte. The planar fill test finds its
 * planes through ZDR_GetPlanarBuffers, so its result can be relied on only while the layout test
 * holds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "Zendrel/CopyMemory.h"
#include "Zendrel/DecodeALaw.h"
#include "Zendrel/FillWithColor.h"
#include "Zendrel/PixelFormatClass.h"
#include "Zendrel/PlanarBuffers.h"
#include "hostsdk/PixelFormats.h"

using hostsdk::PixelFormat;

TEST(ZendrelClasses, EveryFormatOfTheTablePassesItsClassTest)
{
    // Both tests run on each row, so a row of neither kind has to be refused by both.
    for (const hostsdk::PixelFormatRow& row : hostsdk::kPixelFormats) {
        EXPECT_EQ(ZDR_IsPlanarFormat(row.value), row.kind == hostsdk::PixelFormatClass::Planar) << row.name;
        EXPECT_EQ(ZDR_IsPackedFormat(row.value), row.kind == hostsdk::PixelFormatClass::Packed) << row.name;
    }
    // The bits decide, not the table: each condition of the planar test matters.
    EXPECT_TRUE(ZDR_IsPlanarFormat(0x0A000031u));
    EXPECT_FALSE(ZDR_IsPlanarFormat(0x0B000131u));  // top byte
    EXPECT_FALSE(ZDR_IsPlanarFormat(0x09000130u));  // bit 0
    // 0x21 has bit 0x20 but not 0x10, so a check for any nonzero bit under 0x30 would wrongly let
    // it through.
    EXPECT_FALSE(ZDR_IsPlanarFormat(0x09000121u));  // bits 0x30
    EXPECT_FALSE(ZDR_IsPackedFormat(0x01000130u));
}

TEST(ZendrelPlanes, PlanesFollowEachOtherWithSubsampledRowsAndHeights)
{
    std::vector<unsigned char> block(1024);
    ZDR_PlanarBuffers planes;
    // Width 7 and height 5 are odd on purpose: the halved planes round up to 4 by 3, while their
    // row bytes are half of 64. The planes start at 0, 320 and 320 + 96 = 416, and the whole
    // picture takes 512 bytes.
    ASSERT_EQ(ZDR_GetPlanarBuffers(block.data(), 64, 7, 5, PixelFormat("yv17"), &planes), 0);
    ASSERT_EQ(planes.count, 3);
    const unsigned char* base = block.data();
    EXPECT_EQ(static_cast<unsigned char*>(planes.planes[0]) - base, 0);
    EXPECT_EQ(static_cast<unsigned char*>(planes.planes[1]) - base, 64 * 5);
    EXPECT_EQ(static_cast<unsigned char*>(planes.planes[2]) - base, 64 * 5 + 32 * 3);
    EXPECT_EQ(planes.rowBytes[1], 32);
    EXPECT_EQ(planes.width[0], 7);
    EXPECT_EQ(planes.width[2], 4);
    EXPECT_EQ(planes.height[1], 3);
    EXPECT_EQ(ZDR_PlanarByteSize(64, 7, 5, PixelFormat("yvi7")), 64u * 5 + 2 * 32 * 3);

    // In order: a packed format, rows of 6 bytes for 7 pixels, a zero width and a negative height.
    // The two functions report the same refusal differently, -1 against a size of 0.
    for (const auto& [rowBytes, width, height, format] :
         {std::tuple{64, 7, 5, PixelFormat("bgra")}, std::tuple{6, 7, 5, PixelFormat("yv17")},
          std::tuple{64, 0, 5, PixelFormat("yv17")}, std::tuple{64, 7, -1, PixelFormat("yv17")}}) {
        EXPECT_EQ(ZDR_GetPlanarBuffers(block.data(), rowBytes, width, height, format, &planes), -1);
        EXPECT_EQ(ZDR_PlanarByteSize(rowBytes, width, height, format), 0u);
    }
}

namespace {

// One expected result. Formats that share chroma between two pixels can only be compared by pair,
// hence a group rather than a pixel.
struct FillCase {
    const char* format;
    std::uint32_t color;
    std::vector<unsigned char> group;  // the bytes of one pixel group
    std::size_t pixelsPerGroup;
};

std::string Hex(const unsigned char* bytes, std::size_t size)
{
    std::string text;
    // Two digits, a space and the terminator fill the four chars exactly.
    char digits[4];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(digits, sizeof digits, "%02x ", bytes[i]);
        text += digits;
    }
    return text;
}

}  // namespace

// Each packed format gets the colour in its own order and depth, over width x
// height and nothing beyond.
TEST(ZendrelFill, PackedFormatsTakeTheColourInTheirOwnLayout)
{
    // Colours are written as 0xAARRGGBB, so this is opaque red and the next is blue with alpha
    // 0x80. The second shows that alpha is carried even into the fourth byte of bgrx.
    constexpr std::uint32_t kRed = 0xFFFF0000u;
    constexpr std::uint32_t kBlueHalfAlpha = 0x800000FFu;
    // Samples wider than a byte are little-endian. Alpha 0x80 widens to 0x8080 in Xrgb, full red
    // in RGB1 is 1023, stored as ff 03, and Cb 361 in v211 is 0x0169, stored as 69 01.
    const FillCase cases[] = {
        {"bgra", kRed, {0x00, 0x00, 0xff, 0xff}, 1},
        {"bgrx", kBlueHalfAlpha, {0xff, 0x00, 0x00, 0x80}, 1},
        {"BGra", kRed, {0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}, 1},
        {"Xrgb", kBlueHalfAlpha, {0x80, 0x80, 0, 0, 0, 0, 0xff, 0xff}, 1},
        {"RGB1", kRed, {0xff, 0x03, 0, 0, 0, 0}, 1},
        // BT.601 video range: red is Y 81, Cb 90, Cr 240 (10 bits: 326, 361, 960).
        {"yuy2", kRed, {81, 90, 81, 240}, 2},
        {"uyv7", kRed, {90, 81, 240, 81}, 2},
        {"v211", kRed, {0x69, 0x01, 0x46, 0x01, 0xc0, 0x03, 0x46, 0x01}, 2},
    };
    constexpr std::int32_t kWidth = 5;  // odd: a 4:2:2 row ends with a whole pair
    constexpr std::int32_t kHeight = 3;
    constexpr std::int32_t kRowBytes = 64;
    for (const FillCase& c : cases) {
        // One spare row follows the picture to catch a fill that runs on too far.
        std::vector<unsigned char> block(kRowBytes * (kHeight + 1), 0xEE);
        const std::uint32_t format = hostsdk::FindPixelFormat(c.format)->value;
        ASSERT_EQ(ZDR_FillWithColor(block.data(), kRowBytes, kWidth, kHeight, format, &c.color, ZDR_kColorARGB32), 0)
            << c.format;
        // Rounds up: 5 pixels in pairs make (5 + 2 - 1) / 2 = 3 groups, so a yuy2 row covers 12
        // bytes and byte 12 must still be 0xEE.
        const std::size_t groups = (kWidth + c.pixelsPerGroup - 1) / c.pixelsPerGroup;
        for (std::int32_t row = 0; row < kHeight; ++row) {
            const unsigned char* line = block.data() + row * kRowBytes;
            for (std::size_t g = 0; g < groups; ++g)
                EXPECT_EQ(Hex(line + g * c.group.size(), c.group.size()), Hex(c.group.data(), c.group.size()))
                    << c.format << " row " << row << " group " << g;
            EXPECT_EQ(line[groups * c.group.size()], 0xEE) << c.format << ": wrote past the width";
        }
        EXPECT_EQ(block[kRowBytes * kHeight], 0xEE) << c.format << ": wrote past the height";
    }
}

TEST(ZendrelFill, PlanarFormatsFillEachPlane)
{
    constexpr std::uint32_t kRed = 0xFFFF0000u;
    // Exactly the size of the three planes: 64 * 6 for the first and 32 * 3 for each of the other
    // two.
    std::vector<unsigned char> block(64 * 6 + 2 * 32 * 3, 0xEE);
    ASSERT_EQ(ZDR_FillWithColor(block.data(), 64, 7, 6, PixelFormat("yv17"), &kRed, ZDR_kColorARGB32), 0);
    ZDR_PlanarBuffers planes;
    ASSERT_EQ(ZDR_GetPlanarBuffers(block.data(), 64, 7, 6, PixelFormat("yv17"), &planes), 0);
    // Plane order is Y, Cb, Cr; swapped chroma planes would show as 240 before 90.
    const unsigned char expected[3] = {81, 90, 240};
    for (int p = 0; p < 3; ++p) {
        const auto* plane = static_cast<const unsigned char*>(planes.planes[p]);
        for (int row = 0; row < planes.height[p]; ++row) {
            for (int x = 0; x < planes.width[p]; ++x)
                ASSERT_EQ(plane[row * planes.rowBytes[p] + x], expected[p]) << "plane " << p;
            // The row padding must stay untouched, from byte 7 in the first plane and byte 4 in
            // the others.
            EXPECT_EQ(plane[row * planes.rowBytes[p] + planes.width[p]], 0xEE) << "plane " << p;
        }
    }
}

TEST(ZendrelFill, RefusesWhatItCannotFill)
{
    constexpr std::uint32_t kRed = 0xFFFF0000u;
    std::vector<unsigned char> block(4096, 0xEE);
    // Each call spoils one argument: the pixel format, the colour format (11), a raw pixel code,
    // the row bytes (16 where 8 bgra pixels need 32) and the colour pointer.
    EXPECT_EQ(ZDR_FillWithColor(block.data(), 64, 8, 8, PixelFormat("dvp*"), &kRed, ZDR_kColorARGB32), -1);
    EXPECT_EQ(ZDR_FillWithColor(block.data(), 64, 8, 8, PixelFormat("bgra"), &kRed, 11), -1);
    EXPECT_EQ(ZDR_FillWithColor(block.data(), 64, 8, 8, 0x12345678u, &kRed, ZDR_kColorARGB32), -1);
    EXPECT_EQ(ZDR_FillWithColor(block.data(), 16, 8, 8, PixelFormat("bgra"), &kRed, ZDR_kColorARGB32), -1);
    EXPECT_EQ(ZDR_FillWithColor(block.data(), 64, 8, 8, PixelFormat("bgra"), nullptr, ZDR_kColorARGB32), -1);
    // A refusal must come before the first write, so the whole block is compared.
    EXPECT_EQ(block, std::vector<unsigned char>(4096, 0xEE));
}

TEST(ZendrelCopy, OverlappingRangesCopyAsIfThroughATemporary)
{
    unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Bytes 2 to 4 are both source and target. A plain forward byte loop would read them after
    // overwriting them and give 1 2 1 2 1 2 1 8.
    ZDR_CopyMemory(bytes + 2, bytes, 5);
    const unsigned char expected[8] = {1, 2, 1, 2, 3, 4, 5, 8};
    EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
    // Null pointers must be accepted when the size is zero.
    ZDR_CopyMemory(nullptr, nullptr, 0);
}

TEST(ZendrelALaw, DecodesTheG711Table)
{
    // A-law codes are stored XORed with 0x55, and a set top bit then means positive. 0x80 becomes
    // 0xD5: segment 5, step 5, so (5 * 16 + 8 + 256) << 4 = 5504. The first four are the smallest
    // and largest magnitudes in both signs.
    const std::uint8_t codes[] = {0xD5, 0x55, 0xAA, 0x2A, 0xD4, 0x80};
    const std::int16_t expected[] = {8, -8, 32256, -32256, 24, 5504};
    std::int16_t samples[6] = {};
    ZDR_DecodeALawTo16Bit(codes, samples, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(samples[i], expected[i]) << std::hex << int{codes[i]};
}
