/*
 * Checks ConvertAudioSamples against exact results. A table pairs raw bytes with expected floats
 * for types 1 to 11, a second test looks at the byte order left in the raw block after a type 11
 * call, and a third expects a false answer and zeroed output for types such as 0 and 12.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "host/AudioSampleConversion.h"

namespace {

using Vexilo::ConvertAudioSamples;

struct ConversionCase {
    std::uint32_t type;
    std::vector<std::uint8_t> raw;
    std::vector<float> expected;
};

TEST(AudioSampleConversion, EveryTypeToFloat)
{
    // Both values are exact in binary. Types 6 and 7 take their bytes in the machine's own order,
    // and type 11 lists the float's bytes reversed.
    const float half = 0.5f;
    std::uint8_t halfBytes[4];
    std::memcpy(halfBytes, &half, 4);
    const double quarter = -0.25;
    std::uint8_t quarterBytes[8];
    std::memcpy(quarterBytes, &quarter, 8);
    // Integer samples are divided by half their range, so the lowest value gives exactly -1 and
    // the highest falls one step short. Type 2 is centred on 128: 255 gives (255 - 128) / 128.
    const ConversionCase cases[] = {
        {1, {0x80, 0x7f, 0x00}, {-1.0f, 127.0f / 128, 0.0f}},
        {2, {128, 0, 255}, {0.0f, -1.0f, 127.0f / 128}},
        {3, {0x00, 0x80, 0xff, 0x7f, 0x00, 0x40}, {-1.0f, 32767.0f / 32768, 0.5f}},
        {4, {0x00, 0x00, 0x80, 0xff, 0xff, 0x7f, 0x01, 0x00, 0x00}, {-1.0f, 8388607.0f / 8388608, 1.0f / 8388608}},
        {5, {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40}, {-1.0f, 0.5f}},
        {6, {halfBytes[0], halfBytes[1], halfBytes[2], halfBytes[3]}, {0.5f}},
        {7, std::vector<std::uint8_t>(quarterBytes, quarterBytes + 8), {-0.25f}},
        {8, {0x80, 0x00, 0x40, 0x00}, {-1.0f, 0.5f}},
        {9, {0x80, 0x00, 0x00, 0x00, 0x00, 0x01}, {-1.0f, 1.0f / 8388608}},
        {10, {0x40, 0x00, 0x00, 0x00}, {0.5f}},
        {11, {halfBytes[3], halfBytes[2], halfBytes[1], halfBytes[0]}, {0.5f}},
    };
    for (const ConversionCase& c : cases) {
        // The conversion may rewrite its raw block, so each case works on a copy of the const
        // table.
        std::vector<std::uint8_t> raw = c.raw;
        // No case expects 9, so a sample left unwritten shows up.
        std::vector<float> out(c.expected.size(), 9.0f);
        EXPECT_TRUE(ConvertAudioSamples(c.type, raw.data(), out.data(), out.size())) << "type " << c.type;
        EXPECT_EQ(out, c.expected) << "type " << c.type;
    }
}

TEST(AudioSampleConversion, BigEndianFloatsAreSwappedInTheRawBlockToo)
{
    std::vector<std::uint8_t> raw = {0x3f, 0x00, 0x00, 0x00};  // 0.5 big-endian
    float out = 0;
    ASSERT_TRUE(ConvertAudioSamples(11, raw.data(), &out, 1));
    EXPECT_EQ(raw, (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x3f}));
}

TEST(AudioSampleConversion, TypesWithoutAConversionGiveSilence)
{
    // A fresh host buffer holds whatever it held: never hand that out as audio.
    for (const std::uint32_t type : {0u, 12u, 13u, 99u}) {
        std::vector<std::uint8_t> raw(8, 0x55);
        // Prefilled with 7 so that the zeros expected below can only come from the call.
        std::vector<float> out(4, 7.0f);
        EXPECT_FALSE(ConvertAudioSamples(type, raw.data(), out.data(), out.size())) << type;
        EXPECT_EQ(out, std::vector<float>(4, 0.0f)) << type;
    }
}

}  // namespace
