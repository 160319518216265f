#include <gtest/gtest.h>

#include <vector>

#include "MXF/SDK/DataIO/MemoryDataSource.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/Reader.h"

using namespace MXF::SDK;
using Bytes = std::vector<std::uint8_t>;

// Where a key is expected, only bytes that begin with the SMPTE prefix make a
// KLV: sixteen zeros and a zero length are no KLV of seventeen bytes, and the
// source stays where it was.
TEST(KLVKeyPrefix, BytesWithoutTheSMPTEPrefixAreNoKLV)
{
    const Bytes good = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x02, 0x03, 0x01, 0x02, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00};
    for (const Bytes& start : {Bytes(17, 0x00), Bytes{0x06, 0x0e, 0x2b, 0x35}, Bytes{0xff}}) {
        Bytes file = start;
        file.resize(std::max<std::size_t>(file.size(), 17), 0x00);
        DataIO::Memory::MemoryDataSource source(file.data(), file.size());
        KLV::Reader reader(source);
        std::uint64_t consumed = 0;
        EXPECT_THROW(reader.nextKLV(consumed, 0), Exceptions::InvalidFormat);
        EXPECT_EQ(source.absoluteOffset(), 0u);
        EXPECT_EQ(consumed, 0u);
    }
    DataIO::Memory::MemoryDataSource source(good.data(), good.size());
    KLV::Reader reader(source);
    EXPECT_TRUE(reader.nextKLV());
}
