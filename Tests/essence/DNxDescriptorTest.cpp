/*
 * Writes VC-3 frame headers into memory, hands them with a picture descriptor to Choose, and
 * checks what the chosen descriptor makes of the two. Frames turns a Header into a MemorySupport,
 * PictureInfo supplies the descriptor's own claims, and the results are read from the host image
 * record, the descriptor's members and the caught trace lines. Many cases let header and
 * descriptor disagree on width, depth or scanning, to pin down which one wins. The rest cover bit
 * rate, declined input and the constant-size frame index.
 */
#include <gtest/gtest.h>

#include "CaughtTraces.h"
#include "FakeSupport.h"
#include "SelectionFixture.h"
#include "essence/DNxEssenceDescriptor.h"
#include "hostsdk/PixelFormats.h"

using EssenceTest::Choose;
using EssenceTest::KindOf;
using EssenceTest::PictureInfo;

namespace {

constexpr const char* kVC3Label = "06.0e.2b.34.04.01.01.0a.04.01.02.02.71.01.00.00";

// Tests fill this by position, so the member order matters: {1260, 1440, 0, false, true} is ID
// 1260, 1440 samples, field order code 0, 8-bit, interlaced. Members left out at the end keep
// their defaults, so {1253} is an 8-bit progressive header of 1920 samples.
struct Header {
    std::uint32_t compressionID = 1253;
    std::uint16_t samplesPerLine = 1920;
    std::uint8_t fieldOrderCode = 0;
    bool tenBit = false;
    bool interlaced = false;
};

// Frames of SIZE bytes whose first 256 bytes are a VC-3 frame header.
EssenceTest::MemorySupport Frames(const Header& h, std::size_t size = 4096, std::size_t frames = 1)
{
    EssenceTest::MemorySupport support;
    // The filler is nonzero, so header bytes not set below do not read as zero.
    std::vector<std::uint8_t> frame(size, 0x11);
    // The last byte written is at index 43. A 255-byte frame therefore still gets all its fields,
    // and its length is what is wrong with it.
    if (size >= 44) {
        frame[0] = 0;
        frame[1] = 0;
        frame[5] = h.fieldOrderCode;
        // Multi-byte fields are big-endian: 1440 is 0x05A0, stored as 05 A0, and ID 1253 is stored
        // as 00 00 04 E5.
        frame[26] = static_cast<std::uint8_t>(h.samplesPerLine >> 8);
        frame[27] = static_cast<std::uint8_t>(h.samplesPerLine);
        frame[33] = h.tenBit ? 0x40 : 0x20;
        frame[34] = h.interlaced ? 0x04 : 0x00;
        frame[40] = static_cast<std::uint8_t>(h.compressionID >> 24);
        frame[41] = static_cast<std::uint8_t>(h.compressionID >> 16);
        frame[42] = static_cast<std::uint8_t>(h.compressionID >> 8);
        frame[43] = static_cast<std::uint8_t>(h.compressionID);
    }
    for (std::size_t i = 0; i < frames; ++i) {
        // The offset is taken before the bytes are appended, so frame i starts at i * size and the
        // frames lie back to back.
        support.mFrames.push_back({support.mBytes.size(), size});
        support.mBytes.insert(support.mBytes.end(), frame.begin(), frame.end());
    }
    return support;
}

class DNxTraces : public EssenceTest::CaughtTraces {
protected:
    // Level 4 replaces the base's default of 6, so a check that a text was not traced speaks for
    // lines up to level 4.
    DNxTraces() : CaughtTraces(4) {}
};

TEST_F(DNxTraces, SubsampledWidthIsTheHeadersFullWidth)
{
    // Both header and descriptor say 1440 samples; the expected 1920 has to come from the
    // compression ID. Frame layout 1 makes 540 the height of one field, hence the expected 1080.
    EssenceTest::MemorySupport support = Frames({1260, 1440, 0, false, true});
    Vexilo::EssenceDescriptorInfo info = PictureInfo(kVC3Label, 1440, 540);
    info.mPicture.mFrameLayout = 1;
    EssenceTest::HostRecord host;
    auto d = Choose(info, host, &support);
    ASSERT_EQ(KindOf(d), "DNxEssenceDescriptor");
    EXPECT_EQ(host.Image().Width(), 1920);
    EXPECT_EQ(host.Image().Height(), 1080);
    // The number of caught lines, printed on failure, tells a missing trace from one with other
    // wording.
    EXPECT_TRUE(Traced("DNxHD detection updated the frame width from 1440")) << mLines.size();
    EXPECT_FALSE(Traced("inconsistent"));
    // The reduced formats follow the corrected width.
    EXPECT_EQ(d->mStreamFormats[1], (Vexilo::StreamFormat{960, 540, hostsdk::PixelFormat("uyv7")}));
}

TEST_F(DNxTraces, FieldTypeFromTheCompressionID)
{
    // An interlaced ID with the interlace bit clear: inconsistent, upper field first.
    EssenceTest::MemorySupport support = Frames({1242, 1920, 0, false, false});
    EssenceTest::HostRecord host;
    auto d = Choose(PictureInfo(kVC3Label, 1920, 1080), host, &support);
    ASSERT_TRUE(d);
    // The header's interlace bit is clear, yet the result is interlaced: the compression ID
    // outweighs the bit.
    EXPECT_EQ(host.Image().FieldType(), 1);
    EXPECT_TRUE(Traced("DNxHD detection found inconsistent bits for compression ID 1242"));
    EXPECT_TRUE(Traced("DNxHD detection updated field type for compression ID 1242"));

    // Lower field first in the header is taken for upper field first.
    mLines.clear();
    support = Frames({1242, 1920, 3, false, true});
    d = Choose(PictureInfo(kVC3Label, 1920, 1080), host, &support);
    ASSERT_TRUE(d);
    EXPECT_EQ(host.Image().FieldType(), 1);
    EXPECT_TRUE(Traced("DNxHD detection found a file with LFF field order, ignoring as invalid and treating as UFF 1242"));

    // A progressive ID makes an interlaced descriptor progressive.
    mLines.clear();
    // Without the clearing above, the first step's "inconsistent bits" line would still be in
    // mLines and fail the last check of this test.
    support = Frames({1253, 1920, 0, false, false});
    Vexilo::EssenceDescriptorInfo info = PictureInfo(kVC3Label, 1920, 540);
    info.mPicture.mFrameLayout = 1;
    d = Choose(info, host, &support);
    ASSERT_TRUE(d);
    EXPECT_EQ(host.Image().FieldType(), 0);
    EXPECT_FALSE(Traced("inconsistent"));
}

TEST(DNxDescriptor, PixelFormatsAndSubtypes)
{
    struct Case {
        Header header;
        // Depth claimed by the descriptor, set apart from the header's tenBit so that the two can
        // disagree.
        bool cdci10;
        const char* format;
        // Format expected for the quarter-size stream, 480x270. It differs from the full-size
        // format in the 10-bit and RGB rows.
        const char* reduced;
        const char* subtype;
        const char16_t* name;
    };
    const Case cases[] = {
        {{1253}, false, "uyv7", "uyv7", "AVdn", u"DNxHD 1253"},
        {{1235, 1920, 0, true}, false, "v211", "uyv7", "AVdn", u"DNxHD 1235"},
        // A 10-bit descriptor over 8-bit frames: the header wins.
        {{1253}, true, "uyv7", "uyv7", "AVdn", u"DNxHD 1253"},
        {{1256, 1920, 0, true}, false, "RGB1", "bgrx", "AVdn", u"DNxHD 1256"},
        {{1270, 1920, 0, true}, false, "RGB1", "bgrx", "AVdh", u"DNxHR 444"},
        {{1271, 1920, 0, true}, true, "v211", "uyv7", "AVdh", u"DNxHR HQX"},
        {{1274}, false, "uyv7", "uyv7", "AVdh", u"DNxHR LB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header.compressionID);
        EssenceTest::MemorySupport support = Frames(c.header);
        Vexilo::EssenceDescriptorInfo info = PictureInfo(kVC3Label, 1920, 1080);
        info.mPicture.mIsCDCI = true;
        info.mPicture.mComponentDepth = c.cdci10 ? 10 : 8;
        EssenceTest::HostRecord host;
        auto d = Choose(info, host, &support);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->mPixelFormat, hostsdk::FindPixelFormat(c.format)->value);
        // The first stream format is the compressed one, with the same code for each ID in the
        // table.
        EXPECT_EQ(d->mStreamFormats[0], (Vexilo::StreamFormat{1920, 1080, Vexilo::PixelFormatCode("@DNH")}));
        EXPECT_EQ(d->mStreamFormats[2], (Vexilo::StreamFormat{480, 270, hostsdk::FindPixelFormat(c.reduced)->value}));
        EXPECT_EQ(Vexilo::CodecTagText(host.Image().CodecSubtype()), c.subtype);
        // Compares the first line of the text alone, since a bit rate line may follow it.
        EXPECT_EQ(d->mAnalysisText.substr(0, d->mAnalysisText.find(u'\n')), std::u16string(u"Compression ID: ") + c.name);
        EXPECT_EQ(d->mDecoderParameters.GetInt("DNxHDCompressionID"), std::int32_t(c.header.compressionID));
    }
}

// The two rates sit on either side of a half. 7340032 * 30000 / 1001 is 219980979 bits, which
// rounds up to 220 where cutting off would give 219; 7340032 * 29903 / 1000 is 219488976, which
// rounds down to 219 where rounding up would give 220.
TEST(DNxDescriptor, BitRateTextRoundsToWholeMegabits)
{
    // 1243 frames are 917504 bytes: 7340032 bits.
    for (const auto& [rate, megabits] : {std::pair{MXF::SDK::Types::Rational(30000, 1001), u"220"},
                                         std::pair{MXF::SDK::Types::Rational(29903, 1000), u"219"}}) {
        EssenceTest::MemorySupport support = Frames({1243, 1920, 0, false, true});
        EssenceTest::HostRecord host;
        Vexilo::EssenceDescriptorInfo info = PictureInfo(kVC3Label, 1920, 1080, rate);
        auto d = Choose(info, host, &support);
        ASSERT_TRUE(d);
        // The product is formed in 64 bits before the division: 7340032 * 30000 is 220200960000,
        // too large for 32 bits.
        EXPECT_EQ(d->mBitRate, std::uint64_t(7340032) * rate.numerator / rate.denominator);
        EXPECT_EQ(d->mDecoderParameters.GetInt("DNxHDVideoBitrate"), std::int32_t(d->mBitRate));
        EXPECT_EQ(d->mAnalysisText, std::u16string(u"Compression ID: DNxHD 1243\nEffective Video Bitrate: ") +
                                        megabits + u" Mbps\n");
    }
}

TEST(DNxDescriptor, FramesThatAreNoVC3FramesAreDeclined)
{
    EssenceTest::HostRecord host;
    EXPECT_FALSE(Choose(PictureInfo(kVC3Label, 1920, 1080), host));  // no file
    // 255 bytes is one short of a 256-byte header. IDs 1234 and 1275 are the neighbours of 1235
    // and 1274, which the format table above accepts.
    for (const auto& [header, size] : {std::pair{Header{1253}, std::size_t(255)}, std::pair{Header{1234}, std::size_t(4096)},
                                       std::pair{Header{1275}, std::size_t(4096)}}) {
        SCOPED_TRACE(header.compressionID);
        EssenceTest::MemorySupport support = Frames(header, size);
        EXPECT_FALSE(Choose(PictureInfo(kVC3Label, 1920, 1080), host, &support));
    }
    EssenceTest::MemorySupport support = Frames({1253});
    // The frame starts at offset 0, so this spoils the second byte of its header, which Frames had
    // set to zero.
    support.mBytes[1] = 0x01;
    EXPECT_FALSE(Choose(PictureInfo(kVC3Label, 1920, 1080), host, &support));
    // Restored first, so that the failing read is the one reason left to decline.
    support.mBytes[1] = 0;
    support.mFailReads = true;
    EXPECT_FALSE(Choose(PictureInfo(kVC3Label, 1920, 1080), host, &support));
    // An ID of the range the table has no size for: accepted, without bit rate.
    support = Frames({1239});
    auto d = Choose(PictureInfo(kVC3Label, 1920, 1080), host, &support);
    ASSERT_TRUE(d);
    // Bit rate and constant-size index both need the frame size for the ID; without one the rate
    // stays 0 and no index is made.
    EXPECT_EQ(d->mBitRate, 0u);
    EXPECT_FALSE(d->GetRawFrameIndex());
}

// The fixed frame size indexes clip-wrapped frames back to back, and marks
// OP-Atom files.
TEST(DNxDescriptor, ConstantFrameIndexAndOPAtom)
{
    EssenceTest::MemorySupport support = Frames({1274, 640}, 20480, 1);
    // One element of five frames.
    support.mBytes.resize(20480 * 5, 0);
    support.mFrames[0].mSize = 20480 * 5;
    Vexilo::EssenceDescriptorInfo info = PictureInfo(kVC3Label, 640, 360);
    info.mOperationalPatternKind = 1;
    Vexilo::EssenceTrackTiming timing;
    timing.mHasSequence = true;
    timing.mDuration = 5;
    EssenceTest::HostRecord host;
    auto d = Choose(info, host, &support, timing);
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->GetRawFrameIndex());
    EXPECT_EQ(d->GetRawFrameIndex()->GetFrameCount(), 5);
    EXPECT_EQ(d->GetOpAtomKind(), 1u);
    // 20480 bytes a frame at 25 frames a second is 4096000 bits a second.
    EXPECT_EQ(d->mBitRate, 20480u * 25 * 8);
}

}  // namespace
