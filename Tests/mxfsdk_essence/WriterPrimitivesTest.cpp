/*
 * Checks the bytes that the fill and local-set writers put out, through a memory sink or the set's
 * own buffer. Fill must have the exact size asked for or end on a grid line, and local-set items
 * must come out as tag, length and value. Lengths that do not fit must throw.
 */
#include <gtest/gtest.h>

#include "MXF/SDK/DataIO/MemoryDataSink.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/Writer/FillKLV.h"
#include "MXF/SDK/Writer/LocalSetWriter.h"

using Bytes = std::vector<std::uint8_t>;
using MXF::SDK::DataIO::Memory::MemoryDataSink;

TEST(WriterFill, TakesExactlyTheSizeAskedFor)
{
    // 17 bytes hold the 16-byte key and one length byte with no value, so 16 below is too small.
    for (std::uint64_t size : {17u, 18u, 19u, 20u, 21u, 512u, 70000u, 200000u}) {
        MemoryDataSink out;
        MXF::SDK::Utils::writeFillKLV(out, size);
        ASSERT_EQ(out.size(), size);
        EXPECT_TRUE(std::equal(out.bytes().begin(), out.bytes().begin() + 16, MXF::SDK::KLV::Keys::kFill.data()));
    }
    MemoryDataSink out;
    EXPECT_THROW(MXF::SDK::Utils::writeFillKLV(out, 16), MXF::SDK::Exceptions::InvalidLength);
    EXPECT_THROW(MXF::SDK::Utils::writeFillKLV(out, 19, 4), MXF::SDK::Exceptions::InvalidLength);
}

TEST(WriterFill, AlignsToTheKagGrid)
{
    // Gaps of 0, of less than a fill KLV and of a normal size.
    for (std::size_t start : {0u, 512u, 500u, 100u, 511u}) {
        MemoryDataSink out;
        const Bytes before(start, 0xAA);
        out.write(before.data(), before.size());
        // From 500 the gap is 12 bytes, too few for the key, so the fill runs on to 1024 and takes
        // 524.
        const std::uint64_t written = MXF::SDK::Utils::fillToKAG(out, 512);
        EXPECT_EQ(out.size() % 512, 0u) << start;
        EXPECT_EQ(written, out.size() - start);
        EXPECT_TRUE(written == 0 || written >= MXF::SDK::Utils::kMinimumFillSize);
    }
}

TEST(WriterLocalSet, RefusesAnItemLongerThanItsLengthField)
{
    MXF::SDK::Writer::LocalSetWriter s;
    EXPECT_THROW(s.item(0x1234, Bytes(0x10000)), MXF::SDK::Exceptions::InvalidLength);
    s.item(0x1234, Bytes(0xFFFF));
    EXPECT_EQ(s.value().size(), 4u + 0xFFFF);
}

TEST(WriterLocalSet, EncodesItemsBigEndian)
{
    MXF::SDK::Writer::LocalSetWriter s;
    s.u16(0x3c01, 0x0102);
    s.rational(0x3001, 30000, 1001);
    s.utf16(0x3c02, u"Ab");
    s.labelBatch(0x3b0a, {MXF::SDK::KLV::Keys::kFill});
    // 30000 is 0x7530 and 1001 is 0x03e9. The batch's length 24 covers a count of 1, an item size
    // of 16 and the 16 key bytes, whose presence is checked by size alone.
    const Bytes expected = {0x3c, 0x01, 0, 2, 1, 2,
                            0x30, 0x01, 0, 8, 0, 0, 0x75, 0x30, 0, 0, 0x03, 0xe9,
                            0x3c, 0x02, 0, 4, 0, 'A', 0, 'b',
                            0x3b, 0x0a, 0, 24, 0, 0, 0, 1, 0, 0, 0, 16};
    ASSERT_GE(s.value().size(), expected.size() + 16);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), s.value().begin()));
}
