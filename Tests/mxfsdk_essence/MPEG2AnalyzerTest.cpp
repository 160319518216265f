/*
 * Checks that the analyzer finds the sequence header of an MPEG-2 stream and derives the bit rate
 * from it. The input comes as a bare elementary stream, as PES packets with a chosen stream ID, as
 * part of a media file, or in slices from a source. In each case preload() does the parsing and
 * must succeed before the rate means anything. Rates are stored in units of 400 bit/s, which is
 * where the factor in the expected values comes from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "MXF/SDK/Analyzers/MPEG2VideoEssenceAnalyzer.h"
#include "MXF/SDK/DataIO/SliceSource.h"
#include "fixtures/Mpeg2Samples.h"
#include "support/TestMedia.h"

using MXF::SDK::Analyzers::MPEG2VideoEssenceAnalyzer;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Wraps a payload in a nine-byte PES header without optional fields. The length counts what
// follows its own two bytes, three header bytes and the payload, so 12 payload bytes give 15. It
// has 16 bits, which limits the payload to 65532 bytes.
Bytes Pes(std::uint8_t id, const Bytes& payload)
{
    Bytes out = {0, 0, 1, id, 0, 0, 0x80, 0x00, 0x00};
    const std::size_t len = payload.size() + 3;
    out[4] = static_cast<std::uint8_t>(len >> 8);
    out[5] = static_cast<std::uint8_t>(len);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

}  // namespace

TEST(MPEG2Analyzer, ReadsTheBitRateOfAnElementaryStream)
{
    // Encoded without a maximum rate, the stream carries the all-ones value of a
    // variable-rate stream, which is reported as stored.
    MPEG2VideoEssenceAnalyzer a(VexiloFixtures::kMpeg2LongGop, VexiloFixtures::kMpeg2LongGopSize);
    ASSERT_TRUE(a.preload());
    // The largest 18-bit value times 400, which is 104857200.
    EXPECT_EQ(a.bitRate(), 0x3FFFFu * 400u);
    EXPECT_EQ(a.sequenceInfo().horizontalSize, 32u);
    EXPECT_TRUE(a.sequenceInfo().hasExtension);
}

TEST(MPEG2Analyzer, CombinesValueAndExtension)
{
    // 50 Mbit/s needs 125000 units: value 125000 & 0x3FFFF, no extension bits; and a
    // rate above 2^18 units needs the extension.
    Bytes es = {0, 0, 1, 0xB3, 0x02, 0xD0, 0x24, 0x13, 0, 0, 0, 0, 0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x00, 0x00, 0x80};
    const std::uint32_t value = 0x2ABCD, extension = 0x5A5;
    // The 18 bits are spread over three bytes as 8, 8 and 2. 0x2ABCD gives 0xAA, 0xF3 and the bits
    // 01, which with the marker bit 0x20 make 0x60.
    es[8] = static_cast<std::uint8_t>(value >> 10);
    es[9] = static_cast<std::uint8_t>(value >> 2);
    es[10] = static_cast<std::uint8_t>(((value & 3) << 6) | 0x20);
    // The 12 extension bits are split 5 and 7: 0x5A5 puts 0x0B in the low bits of byte 18 and 0x25
    // in the upper bits of byte 19, where the lowest bit is a marker and must be 1.
    es[18] = static_cast<std::uint8_t>((es[18] & 0xE0) | (extension >> 7));
    es[19] = static_cast<std::uint8_t>(((extension & 0x7F) << 1) | 1);
    MPEG2VideoEssenceAnalyzer a(es.data(), es.size());
    ASSERT_TRUE(a.preload());
    EXPECT_EQ(a.sequenceInfo().bitRateValue, value);
    EXPECT_EQ(a.sequenceInfo().bitRateExtension, extension);
    // The extension supplies the bits above the 18 of the value. The product is over 151 billion,
    // so it has to be computed in 64 bits.
    EXPECT_EQ(a.bitRate(), ((std::uint64_t(extension) << 18) | value) * 400u);
    EXPECT_TRUE(a.sequenceInfo().lowDelay);
}

TEST(MPEG2Analyzer, ReadsOnlyThePacketsOfItsStream)
{
    const Bytes es(VexiloFixtures::kMpeg2LongGop, VexiloFixtures::kMpeg2LongGop + 600);
    // An audio packet whose payload looks like a sequence header with another rate.
    const Bytes decoy = {0, 0, 1, 0xB3, 0x02, 0x00, 0x20, 0x13, 0x00, 0x01, 0x60, 0};  // 5 units
    // The decoy comes first, so an analyzer that ignored stream IDs would report its rate.
    Bytes stream = Pes(0xC0, decoy);
    // Cutting after seven bytes makes the analyzer carry its state from one payload to the next;
    // the packet header in between must not be taken for stream data.
    const Bytes video1 = Pes(0xE0, Bytes(es.begin(), es.begin() + 7));  // start code split over packets
    const Bytes video2 = Pes(0xE0, Bytes(es.begin() + 7, es.end()));
    stream.insert(stream.end(), video1.begin(), video1.end());
    stream.insert(stream.end(), video2.begin(), video2.end());
    MPEG2VideoEssenceAnalyzer a(stream.data(), stream.size(), true, 0xE0);
    ASSERT_TRUE(a.preload());
    EXPECT_EQ(a.bitRate(), 0x3FFFFu * 400u);
    // The same bytes with the other ID yield the decoy's 5 * 400 = 2000, which shows that the ID
    // alone selects the packets.
    MPEG2VideoEssenceAnalyzer other(stream.data(), stream.size(), true, 0xC0);
    ASSERT_TRUE(other.preload());
    EXPECT_EQ(other.bitRate(), 2000u);
}

TEST(MPEG2Analyzer, AnswersFalseWithoutASequenceHeader)
{
    // The sequence header start code is there, but just one byte follows it, too few to read a
    // rate from.
    const Bytes none = {0, 0, 1, 0x00, 1, 2, 3, 4, 0, 0, 1, 0xB3, 1};  // header cut short
    MPEG2VideoEssenceAnalyzer a(none.data(), none.size());
    EXPECT_FALSE(a.preload());
    EXPECT_EQ(a.bitRate(), 0u);
    MPEG2VideoEssenceAnalyzer empty(nullptr, 0);
    EXPECT_FALSE(empty.preload());
}

TEST(MPEG2Analyzer, FindsFiftyMegabitsInTheFirstImx50Frame)
{
    VEXILO_NEEDS_MEDIA();
    std::ifstream in(VexiloTest::MediaPath("d10/d10_imx50_525.mxf"), std::ios::binary);
    ASSERT_TRUE(in);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first 15 of the 16 key bytes; the last one, the element number, is left open so that any
    // number matches.
    const Bytes pictureKey = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x01, 0x0d, 0x01, 0x03, 0x01, 0x05, 0x01, 0x01};
    auto at = std::search(file.begin(), file.end(), pictureKey.begin(), pictureKey.end());
    ASSERT_NE(at, file.end());
    // Skips the 16-byte key and a 4-byte length field to reach the start of the picture data.
    const std::size_t value = static_cast<std::size_t>(at - file.begin()) + 16 + 4;
    // The sequence header lies at the front of the frame, so a short piece is enough; the minimum
    // keeps it inside the file.
    MPEG2VideoEssenceAnalyzer a(file.data() + value, std::min<std::size_t>(4096, file.size() - value));
    ASSERT_TRUE(a.preload());
    EXPECT_EQ(a.bitRate(), 50000000u);
}

namespace {

// Hands out a buffer in slices of a fixed size.
class ChoppedSource : public MXF::SDK::DataIO::SliceSource {
public:
    // Copies the bytes into its own block, so a temporary may be passed in. The piece size must
    // not be zero, or the position would never advance and the slices would never end.
    ChoppedSource(const Bytes& bytes, std::size_t piece)
        : mBlock(MXF::SDK::DataIO::MemoryBlockFactory::create(bytes.size())), mPiece(piece)
    {
        std::copy(bytes.begin(), bytes.end(), mBlock->data());
    }
    std::unique_ptr<MXF::SDK::DataIO::Slice> nextSlice() override
    {
        if (mAt >= mBlock->size())
            return nullptr;
        // The last slice takes what is left: 12 bytes in pieces of 5 come out as 5, 5 and 2.
        const std::uint64_t n = std::min<std::uint64_t>(mPiece, mBlock->size() - mAt);
        auto slice = std::make_unique<MXF::SDK::DataIO::Slice>(mBlock, mAt, n);
        mAt += n;
        return slice;
    }
    std::uint64_t sizeHandedOut() const override { return mAt; }
    bool hasData() const override { return mAt < mBlock->size(); }
    std::uint64_t bytesAhead() const override { return 0; }

private:
    MXF::SDK::Templates::SharedPtr<MXF::SDK::DataIO::MemoryBlock> mBlock;
    std::size_t mPiece;
    std::uint64_t mAt = 0;
};

}  // namespace

TEST(MPEG2Analyzer, ReadsFromTheSlicesOfASliceSource)
{
    const Bytes es(VexiloFixtures::kMpeg2LongGop, VexiloFixtures::kMpeg2LongGop + VexiloFixtures::kMpeg2LongGopSize);
    // Five bytes are fewer than a sequence header, so it must be put together from several slices,
    // while 4096 holds it in one piece.
    for (std::size_t piece : {std::size_t(5), std::size_t(4096)}) {
        ChoppedSource source(es, piece);
        MPEG2VideoEssenceAnalyzer a(source, false, 0xE0);
        ASSERT_TRUE(a.preload()) << piece;
        EXPECT_EQ(a.bitRate(), 0x3FFFFu * 400u);
        // With pieces of 4096 this can only hold if the sample is longer than one piece.
        EXPECT_LT(source.sizeHandedOut(), es.size());  // stops once the header is there
    }
    // Four bytes with another start code: the source runs dry after two slices, and preload() must
    // answer false instead of waiting for more.
    ChoppedSource empty(Bytes{0, 0, 1, 0}, 2);
    MPEG2VideoEssenceAnalyzer none(empty, false, 0xE0);
    EXPECT_FALSE(none.preload());
}
