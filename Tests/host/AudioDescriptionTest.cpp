/*
 * Checks the pure functions that turn sound labels, sample widths and edit rates into what the
 * host is told about audio. Each test calls one function with literal values, so no media file or
 * host is needed.
 */
#include <gtest/gtest.h>

#include "host/AudioDescription.h"

namespace {

using namespace Vexilo;
using MXF::SDK::Types::UniversalLabel;

TEST(AudioDescriptionTest, SoundCodingFromLabelsAndWidth)
{
    // The two A-law labels differ only in their eighth byte, the registry version.
    const UniversalLabel bwf("06.0e.2b.34.04.01.01.01.0d.01.03.01.02.06.01.00");
    const UniversalLabel aLaw("06.0e.2b.34.04.01.01.03.0d.01.03.01.02.0a.03.00");
    const UniversalLabel aLawOtherVersion("06.0e.2b.34.04.01.01.01.0d.01.03.01.02.0a.03.00");
    const UniversalLabel coded("06.0e.2b.34.04.01.01.07.0d.01.13.01.01.04.01.00");
    const UniversalLabel codedCompression("06.0e.2b.34.04.01.01.07.04.02.02.01.7e.00.00.00");
    SoundCoding c;
    EXPECT_EQ(DescribeSoundCoding(&bwf, &codedCompression, 16, c), InfoOutcome::kSuccess);
    EXPECT_EQ(c.mSampleType, 3u);
    EXPECT_EQ(DescribeSoundCoding(&bwf, nullptr, 24, c), InfoOutcome::kSuccess);
    EXPECT_EQ(c.mSampleType, 4u);
    EXPECT_EQ(c.mStoredBytes, 3u);
    EXPECT_EQ(DescribeSoundCoding(&coded, &codedCompression, 24, c), InfoOutcome::kSuccess);
    EXPECT_EQ(c.mSampleType, 9u);
    // The same coded label is refused once its compression label is not a coded one.
    EXPECT_EQ(DescribeSoundCoding(&coded, &bwf, 24, c), InfoOutcome::kAudioCodingUnsupported);
    // A-law is delivered as 16 bits but stored as one byte a sample, whatever the
    // label's registry version.
    for (const UniversalLabel* label : {&aLaw, &aLawOtherVersion}) {
        EXPECT_EQ(DescribeSoundCoding(label, &codedCompression, 8, c), InfoOutcome::kSuccess);
        EXPECT_EQ(c.mBitsPerSample, 16u);
        EXPECT_EQ(c.mSampleType, 3u);
        EXPECT_EQ(c.mStoredBytes, 1u);
    }
    // For this label 16 and 24 bits were accepted above; 8 and 20 are not.
    EXPECT_EQ(DescribeSoundCoding(&bwf, &codedCompression, 8, c), InfoOutcome::kAudioCodingUnsupported);
    EXPECT_EQ(DescribeSoundCoding(&bwf, nullptr, 20, c), InfoOutcome::kAudioCodingUnsupported);
}

// The two accepted labels differ in the eighth byte and the last two, but share 02 in the
// fourteenth, where the refused one has 06.
TEST(AudioDescriptionTest, DVDIFContainersWhateverTheirMapping)
{
    EXPECT_TRUE(IsDVDIFContainer(UniversalLabel("06.0e.2b.34.04.01.01.01.0d.01.03.01.02.02.41.01")));
    EXPECT_TRUE(IsDVDIFContainer(UniversalLabel("06.0e.2b.34.04.01.01.02.0d.01.03.01.02.02.02.02")));
    EXPECT_FALSE(IsDVDIFContainer(UniversalLabel("06.0e.2b.34.04.01.01.01.0d.01.03.01.02.06.01.00")));
}

TEST(AudioDescriptionTest, SoundLengthFromTheSequenceOrTheClip)
{
    std::int64_t perUnit = 1, count = 0;
    // 48000 / 25 is 1920 samples per edit unit.
    ASSERT_TRUE(ComputeSoundLength(250, {}, 48000, {25, 1}, perUnit, count));
    EXPECT_EQ(perUnit, 1920);
    EXPECT_EQ(count, 250 * 1920);
    // Not known yet: the clip's length at the clip's rate.
    ASSERT_TRUE(ComputeSoundLength(-1, {25, 1, 100}, 48000, {25, 1}, perUnit, count));
    EXPECT_EQ(count, 100 * 1920);
    // One unit is 1601.6 samples, so 30 units make 48048. Multiplying a truncated 1601 would give
    // 48030.
    ASSERT_TRUE(ComputeSoundLength(30, {}, 48000, {30000, 1001}, perUnit, count));
    EXPECT_EQ(count, 48048);
    // Unknown and no clip length: no track, rather than a negative count.
    count = 7;
    EXPECT_FALSE(ComputeSoundLength(-1, {0, 1, 0}, 48000, {25, 1}, perUnit, count));
    // Only -1 falls back to the clip's length; -5 is refused even though that length is known.
    EXPECT_FALSE(ComputeSoundLength(-5, {25, 1, 100}, 48000, {25, 1}, perUnit, count));
    // A refused call leaves the caller's count alone.
    EXPECT_EQ(count, 7);
}

TEST(AudioDescriptionTest, CadenceSamplesOfAnElement)
{
    // Four header bytes, then 32 bytes per sample, although the call passes 16 bits and 4.
    EXPECT_EQ(CadenceSamples(4 + 1602 * 32, true, 16, 4, 1), 1602u);
    // An AES3 element too short for its header holds no samples, not 2^28.
    EXPECT_EQ(CadenceSamples(3, true, 16, 4, 1), 0u);
    EXPECT_EQ(CadenceSamples(1602 * 2, false, 16, 1, 1), 1602u);
    // The two eights cancel out, leaving 3 bytes per sample.
    EXPECT_EQ(CadenceSamples(1601 * 3, false, 24, 8, 8), 1601u);
    // Zeros in the last two arguments answer 0 instead of dividing by zero.
    EXPECT_EQ(CadenceSamples(1000, false, 16, 0, 0), 0u);
}

}  // namespace
