#include <gtest/gtest.h>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/Writer/KLVWriting.h"
#include "MXF/SDK/Writer/LocalSetWriter.h"
#include "MXF/SDK/Writer/PackWriting.h"

namespace W = MXF::SDK::Writer;
using Bytes = std::vector<std::uint8_t>;

TEST(WriterBer, EncodesShortAndLongForms)
{
    struct Case {
        std::uint64_t length;
        unsigned size;
        Bytes expected;
    };
    const Case cases[] = {
        {0, 0, {0x00}},
        {127, 0, {0x7f}},
        {128, 0, {0x81, 0x80}},
        {256, 0, {0x82, 0x01, 0x00}},
        {5, 4, {0x83, 0x00, 0x00, 0x05}},
        {0x0102030405060708ull, 0, {0x88, 1, 2, 3, 4, 5, 6, 7, 8}},
        {1, 9, {0x88, 0, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        Bytes out;
        W::ByteWriter(out).ber(c.length, c.size);
        EXPECT_EQ(out, c.expected) << c.length << " in " << c.size;
    }
}

TEST(WriterBer, RefusesALengthThatDoesNotFit)
{
    Bytes out;
    W::ByteWriter w(out);
    EXPECT_THROW(w.ber(128, 1), MXF::SDK::Exceptions::InvalidLength);
    EXPECT_THROW(w.ber(1u << 24, 4), MXF::SDK::Exceptions::InvalidLength);
    EXPECT_THROW(w.ber(1, 10), MXF::SDK::Exceptions::InvalidLength);
}

TEST(WriterFill, TakesExactlyTheSizeAskedFor)
{
    for (std::uint64_t size : {17u, 18u, 19u, 20u, 21u, 512u, 70000u}) {
        Bytes out;
        W::ByteWriter w(out);
        W::writeFillKLV(w, size);
        ASSERT_EQ(out.size(), size);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + 16, MXF::SDK::KLV::Keys::kFill.data()));
    }
    Bytes out;
    W::ByteWriter w(out);
    EXPECT_THROW(W::writeFillKLV(w, 16), MXF::SDK::Exceptions::InvalidLength);
    EXPECT_THROW(W::writeFillKLV(w, 19, 4), MXF::SDK::Exceptions::InvalidLength);
}

TEST(WriterFill, AlignsToTheKagGrid)
{
    // Gaps of 0, of less than a fill KLV and of a normal size.
    for (std::size_t start : {0u, 512u, 500u, 100u, 511u}) {
        Bytes out(start, 0xAA);
        W::ByteWriter w(out);
        const std::uint64_t written = W::fillToKAG(w, 512);
        EXPECT_EQ(out.size() % 512, 0u) << start;
        EXPECT_EQ(written, out.size() - start);
        EXPECT_TRUE(written == 0 || written >= W::kMinimumFillSize);
    }
}

TEST(WriterPacks, RandomIndexPackEndsWithItsOwnLength)
{
    Bytes out(10, 0);
    W::ByteWriter w(out);
    W::writeRandomIndexPack(w, {{0, 0}, {1, 5120}, {0, 9000}});
    const std::size_t packSize = out.size() - 10;
    const std::uint32_t last = (out[out.size() - 4] << 24) | (out[out.size() - 3] << 16) | (out[out.size() - 2] << 8) |
                               out[out.size() - 1];
    EXPECT_EQ(last, packSize);
    EXPECT_EQ(packSize, 16u + 4u + 3u * 12u + 4u);
}

TEST(WriterPacks, PartitionPackRewriteKeepsItsSize)
{
    W::PartitionPackFields f;
    f.kind = W::PartitionPackFields::kBody;
    f.status = W::PartitionPackFields::kOpenIncomplete;
    f.essenceContainers.resize(2);
    Bytes out;
    W::ByteWriter w(out);
    W::writePartitionPack(w, f);
    ASSERT_EQ(out.size(), f.packSize());
    EXPECT_EQ(out[13], 0x03);
    EXPECT_EQ(out[14], 0x01);
    f.footerPartition = 0x1122334455667788ull;
    W::rewritePartitionPack(out, 0, f);
    ASSERT_EQ(out.size(), f.packSize());
    EXPECT_EQ(out[20 + 24], 0x11);
    EXPECT_EQ(out[20 + 31], 0x88);
}

TEST(WriterLocalSet, RefusesAnItemLongerThanItsLengthField)
{
    W::LocalSetWriter s;
    EXPECT_THROW(s.item(0x1234, Bytes(0x10000)), MXF::SDK::Exceptions::InvalidLength);
    s.item(0x1234, Bytes(0xFFFF));
    EXPECT_EQ(s.value().size(), 4u + 0xFFFF);
}
