#include <gtest/gtest.h>

#include <vector>

#include "host/ClipInfoSteps.h"

namespace {

using namespace Vexilo;

TEST(GetInfoStepsTest, AudioSamplesForDuration)
{
    EXPECT_EQ(AudioSamplesForDuration({25, 1, 100}, 48000), 192000);
    EXPECT_EQ(AudioSamplesForDuration({30000, 1001, 30}, 48000), 48048);
    EXPECT_EQ(AudioSamplesForDuration({0, 1, 100}, 48000), 0);
    // A zero denominator is no rate either, not a division by zero elsewhere.
    EXPECT_EQ(AudioSamplesForDuration({25, 0, 100}, 48000), 0);
    // Ten days at 1001 and 192 kHz: the product passes 2^63 only in 128 bits.
    const std::int64_t frames = 10LL * 24 * 3600 * 30;
    EXPECT_EQ(AudioSamplesForDuration({30000, 1001, frames * 1000000}, 192000),
              static_cast<std::int64_t>(static_cast<__int128>(1001) * frames * 1000000 * 192000 / 30000));
}

TEST(GetInfoStepsTest, HDRReportTextPutsGreenBeforeBlue)
{
    const float primaries[6] = {0.708f, 0.292f, 0.131f, 0.046f, 0.17f, 0.797f};  // red, blue, green
    const float white[2] = {0.3127f, 0.329f};
    EXPECT_EQ(BuildHDRReportText(primaries, white),
              u"PQ;RedPrimary=0.708,0.292;GreenPrimary=0.17,0.797;BluePrimary=0.131,0.046;WhitePoint=0.3127,0.329");
}

TEST(GetInfoStepsTest, FrameEstimateFromFileSize)
{
    FileDataLayout layout;
    layout.mBitRate = 8 * 1000 * 25;  // 1000 bytes per frame at 25/1
    layout.mEditRateNumerator = 25;
    layout.mEditRateDenominator = 1;
    layout.mFirstFrameOffset = 5000;
    layout.mFileSize = 5000 + 100 * 1000 + 500;  // 100 frames and a partial one
    EXPECT_EQ(EstimateFramesFromFileSize(layout), 100 - 25);
    layout.mGrowing = true;
    EXPECT_EQ(EstimateFramesFromFileSize(layout), 1);  // five seconds of margin, at least one frame

    // The second frame's offset wins over the bit rate and the constant count.
    layout.mGrowing = false;
    layout.mConstantEditUnitBytes = 400;
    EXPECT_EQ(EstimateFramesFromFileSize(layout), 251 - 25);
    layout.mSecondFrameOffset = 5000 + 2000;
    EXPECT_EQ(EstimateFramesFromFileSize(layout), 50 - 25);
}

TEST(GetInfoStepsTest, FrameEstimateRefusesWhatItCannotDivideBy)
{
    FileDataLayout layout;
    layout.mBitRate = 1000000;
    layout.mEditRateNumerator = 25;
    layout.mEditRateDenominator = 0;  // damaged rate
    layout.mFileSize = 1 << 20;
    EXPECT_EQ(EstimateFramesFromFileSize(layout), 0);
    layout.mEditRateDenominator = 1;
    layout.mEditRateNumerator = 0;
    EXPECT_EQ(EstimateFramesFromFileSize(layout), 0);
    layout.mEditRateNumerator = 25;
    layout.mBitRate = 0;
    EXPECT_EQ(EstimateFramesFromFileSize(layout), 0);
    layout.mBitRate = 1000000;
    layout.mFirstFrameOffset = 2 << 20;  // the essence would start beyond the end
    EXPECT_EQ(EstimateFramesFromFileSize(layout), 0);
}

TEST(GetInfoStepsTest, RecordTextIsBoundedByItsField)
{
    std::vector<unsigned char> record(64, 0xCD);
    EXPECT_TRUE(WriteRecordText(record.data(), 4, 6, u"abc"));
    EXPECT_EQ(ReadRecordText(record.data(), 4, 6), u"abc");

    std::fill(record.begin(), record.end(), 0xCD);
    EXPECT_FALSE(WriteRecordText(record.data(), 4, 6, u"abcdefghij"));
    EXPECT_EQ(ReadRecordText(record.data(), 4, 6), u"abcde");
    // Nothing after the field's six units was touched.
    for (std::size_t i = 4 + 12; i < record.size(); ++i)
        ASSERT_EQ(record[i], 0xCD) << i;
    for (std::size_t i = 0; i < 4; ++i)
        ASSERT_EQ(record[i], 0xCD) << i;

    // A cut keeps surrogate pairs whole.
    EXPECT_FALSE(WriteRecordText(record.data(), 4, 6, u"abcd\U0001F600"));
    EXPECT_EQ(ReadRecordText(record.data(), 4, 6), u"abcd");
}

}  // namespace
