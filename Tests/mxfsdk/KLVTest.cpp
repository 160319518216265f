/*
 * Checks BER lengths, KLV packets, key classes, file reading and element keys on small, hand-made
 * inputs. Most reader tests build their bytes with Klv(), serve them from a memory source and take
 * packets from a KLV::Reader. Reader and packets share that one source, so its position after each
 * step is part of what is tested. Failures are told apart by exception type: too few bytes, a bad
 * length and a bad format each have their own.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <vector>

#include "MXF/SDK/DataIO/FileDataSource.h"
#include "MXF/SDK/DataIO/MemoryDataSource.h"
#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/GenericContainer/ElementKey.h"
#include "MXF/SDK/KLV/BER.h"
#include "MXF/SDK/KLV/Keys.h"
#include "MXF/SDK/KLV/Reader.h"
#include "support/TestMedia.h"

using namespace MXF::SDK;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A picture element key of 16 bytes. With a one-byte BER length the value starts at offset 17,
// with a four-byte one at 20; the offsets expected below follow from that.
const Bytes kKey = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x01, 0x0d, 0x01, 0x03, 0x01, 0x15, 0x01, 0x05, 0x00};

// The BER bytes and the value size are given separately, so a test can state a length that differs
// from the bytes that follow. Klv(kKey, {0x03}, 3) gives 16 + 1 + 3 = 20 bytes.
Bytes Klv(const Bytes& key, const Bytes& ber, std::size_t valueSize, std::uint8_t fill = 0xAB)
{
    Bytes out = key;
    out.insert(out.end(), ber.begin(), ber.end());
    out.insert(out.end(), valueSize, fill);
    return out;
}

// A source that fails the way the plug-in's own source fails on a timeout.
class FailingSource : public DataIO::Memory::MemoryDataSource {
public:
    using MemoryDataSource::MemoryDataSource;
    std::uint64_t read(std::uint8_t*, std::uint64_t) override { throw std::runtime_error("deadline passed"); }
};

}  // namespace

// The size is the number of bytes the length field itself takes. If it is 0, the length member is
// not compared.
struct BerCase {
    Bytes bytes;
    std::size_t size;  // 0: needs more bytes
    std::uint64_t length;
};

TEST(BERLength, ShortAndLongFormsUpToEightBytes)
{
    // A first byte below 0x80 is the length itself. Otherwise its low bits count the bytes that
    // follow, so 83 00 01 00 has three more bytes, is 4 bytes long and means 256; leading zeros
    // are allowed. With only 83 00 01 one byte is missing, and the result is 0.
    const BerCase cases[] = {
        {{0x00}, 1, 0},
        {{0x7f}, 1, 127},
        {{0x81, 0x80}, 2, 128},
        {{0x83, 0x00, 0x01, 0x00}, 4, 256},
        {{0x84, 0xff, 0xff, 0xff, 0xff}, 5, 0xffffffffull},
        {{0x88, 0x01, 0, 0, 0, 0, 0, 0, 0}, 9, 1ull << 56},
        {{0x88, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, 9, ~0ull},
        {{0x83, 0x00, 0x01}, 0, 0},
        {{}, 0, 0},
    };
    for (const auto& c : cases) {
        // No case expects 12345, so a match below proves that decode wrote the length.
        std::uint64_t length = 12345;
        EXPECT_EQ(KLV::BER::decode(c.bytes.data(), c.bytes.size(), length), c.size);
        if (c.size) {
            EXPECT_EQ(length, c.length);
        }
    }
    std::uint64_t length = 0;
    // A length of indefinite form and one of more than eight bytes both throw. Returning 0 would
    // wrongly say that more input could complete them.
    const std::uint8_t indefinite[] = {0x80, 0x00};
    EXPECT_THROW(KLV::BER::decode(indefinite, 2, length), Exceptions::InvalidFormat);
    const std::uint8_t nine[] = {0x89, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_THROW(KLV::BER::decode(nine, sizeof nine, length), Exceptions::InvalidLength);
}

// The optional last argument is the total size of the field, including its first byte. Without it
// the shortest form is taken: 0x10000 needs three value bytes and so 4 in all.
TEST(BERLength, EncodeShortestAndForcedSizes)
{
    // Nine bytes hold the longest form, one count byte and eight value bytes.
    std::uint8_t out[9];
    EXPECT_EQ(KLV::BER::encode(5, out), 1u);
    EXPECT_EQ(KLV::BER::encode(0x80, out), 2u);
    EXPECT_EQ(KLV::BER::encode(0x10000, out), 4u);
    EXPECT_EQ(KLV::BER::encode(5, out, 4), 4u);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x83, 0, 0, 5}));
    EXPECT_EQ(KLV::BER::encode(~0ull, out, 9), 9u);
    // A total of 3 leaves two value bytes, enough up to 0xffff, and a total of 1 allows only
    // values up to 127. Both calls must throw rather than cut the number.
    EXPECT_THROW(KLV::BER::encode(0x1000000, out, 3), Exceptions::InvalidLength);
    EXPECT_THROW(KLV::BER::encode(200, out, 1), Exceptions::InvalidLength);
}

TEST(KLVReader, PacketsInOrderThenNullAndLazyValues)
{
    Bytes file = Klv(kKey, {0x03}, 3, 0x11);
    const Bytes second = Klv(kKey, {0x83, 0x00, 0x00, 0x04}, 4, 0x22);
    file.insert(file.end(), second.begin(), second.end());
    DataIO::Memory::MemoryDataSource source(file.data(), file.size());
    KLV::Reader reader(source);

    std::uint64_t consumed = 0;
    auto a = reader.nextKLV(consumed, 0);
    ASSERT_TRUE(a);
    // Only the key and the BER field are counted as consumed, 16 + 1; klvLength also includes the
    // 3 value bytes.
    EXPECT_EQ(consumed, 17u);
    EXPECT_EQ(a->length(), 3u);
    EXPECT_EQ(a->klvLength(), 20u);
    EXPECT_EQ(a->keyAbsoluteOffset(), 0u);
    EXPECT_EQ(a->berLengthSize(), 1u);
    EXPECT_EQ(source.absoluteOffset(), 17u);  // at the value; nothing of it read
    // Moves the shared source to offset 20, where the second key begins.
    a->value().skipRemaining();

    auto b = reader.nextKLV(consumed, 0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->keyAbsoluteOffset(), 20u);
    EXPECT_EQ(b->berLengthSize(), 4u);
    EXPECT_EQ(b->value().absoluteOffset(), 40u);

    // The first packet's value is still readable although the source moved on.
    std::uint8_t byte = 0;
    a->value().setPosition(1);
    EXPECT_EQ(a->value().read(&byte, 1), 1u);
    EXPECT_EQ(byte, 0x11);
    // Reading from the first packet moved the shared source back, so the second value has to
    // return to its own position before it can skip to the end of the file.
    b->value().skipRemaining();
    EXPECT_EQ(source.absoluteOffset(), file.size());
    // A source that ends exactly between packets gives null; the exception is kept for packets
    // that are cut.
    EXPECT_FALSE(reader.nextKLV());
}

TEST(KLVReader, CutPacketsRefusedWithoutMovingTheSource)
{
    const Bytes whole = Klv(kKey, {0x83, 0x00, 0x00, 0x10}, 16);
    // The key and length take 20 bytes. Smaller cuts end inside them, while 20, 21 and 35 leave
    // the header whole and the value short of its 16 bytes.
    for (std::size_t cut : {1u, 15u, 16u, 17u, 19u, 20u, 21u, 35u}) {
        Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        DataIO::Memory::MemoryDataSource source(part.data(), part.size());
        KLV::Reader reader(source);
        // The 7 is a marker: a refused packet must leave the caller's count untouched.
        std::uint64_t consumed = 7;
        EXPECT_THROW(reader.nextKLV(consumed, 0), Exceptions::NotEnoughData) << cut;
        EXPECT_EQ(consumed, 7u);
        EXPECT_EQ(source.absoluteOffset(), 0u);

        if (cut >= 20) {
            // The same reader can try again because the refused call left the source at 0. The
            // packet keeps its stated length of 16 while only cut - 20 bytes are available, so a
            // cut of 35 gives 15. Asking for the whole value still throws.
            reader.setTruncatedValuesAllowed(true);
            auto p = reader.nextKLV(consumed, 0);
            ASSERT_TRUE(p);
            EXPECT_TRUE(p->isTruncated());
            EXPECT_EQ(p->length(), 16u);
            EXPECT_EQ(p->value().availableLength(), cut - 20);
            EXPECT_THROW(p->value().bytes(), Exceptions::NotEnoughData);
        }
    }
}

TEST(KLVReader, ForgedLengthsNeverAllocate)
{
    // Eight-byte BER claiming 2^63 bytes: refused before any allocation.
    const Bytes forged = Klv(kKey, {0x88, 0x80, 0, 0, 0, 0, 0, 0, 0}, 8);
    DataIO::Memory::MemoryDataSource source(forged.data(), forged.size());
    KLV::Reader reader(source);
    EXPECT_THROW(reader.nextKLV(), Exceptions::NotEnoughData);

    const Bytes big = Klv(kKey, {0x82, 0x01, 0x00}, 256);
    DataIO::Memory::MemoryDataSource bigSource(big.data(), big.size());
    KLV::Reader bigReader(bigSource);
    std::uint64_t consumed = 0;
    // The second argument caps what bytes() may load at once. The value is complete with 256
    // bytes, yet exceeds the cap of 100, so the error is InvalidLength and not NotEnoughData.
    auto p = bigReader.nextKLV(consumed, 100);
    ASSERT_TRUE(p);
    EXPECT_THROW(p->value().bytes(), Exceptions::InvalidLength);
    std::uint8_t part[10];
    p->value().readValue(part, sizeof part);  // streaming reads are not capped
    // Ten bytes have been read and 246 are left, so 247 is one too many.
    EXPECT_THROW(p->value().readValue(part, 247), Exceptions::NotEnoughData);
}

// A caller must be able to recognise its own source's exception, so the reader may neither swallow
// it nor replace it with another type.
TEST(KLVReader, SourceExceptionsPassThroughUnchanged)
{
    const Bytes file = Klv(kKey, {0x01}, 1);
    FailingSource source(file.data(), file.size());
    KLV::Reader reader(source);
    EXPECT_THROW(reader.nextKLV(), std::runtime_error);
}

TEST(KLVPacket, WindowOverParentValueIsRangeChecked)
{
    const Bytes file = Klv(kKey, {0x08}, 8);
    DataIO::Memory::MemoryDataSource source(file.data(), file.size());
    KLV::Reader reader(source);
    auto parent = reader.nextKLV();
    ASSERT_TRUE(parent);
    // The window starts 2 bytes into the parent's value, at 17 + 2 = 19, and is 4 bytes long. The
    // one refused below would end at 6 + 3 = 9 in a value of 8.
    KLV::Packet window(*parent, parent->key(), 4, 2, 4);
    EXPECT_EQ(window.valueAbsoluteOffset(), 19u);
    EXPECT_EQ(window.length(), 4u);
    EXPECT_THROW(KLV::Packet(*parent, parent->key(), 4, 6, 3), Exceptions::InvalidLength);
}

TEST(KLVKeys, EssenceMetadataFillAndVersionByte)
{
    Types::UniversalLabel picture(kKey.data());
    EXPECT_TRUE(KLV::isEssence(picture));
    Types::UniversalLabel systemItem(std::string("06.0e.2b.34.02.05.01.01.0d.01.03.01.04.01.01.00"));
    EXPECT_FALSE(KLV::isEssence(systemItem));
    EXPECT_TRUE(KLV::isSystemItem(systemItem));
    Types::UniversalLabel preface(std::string("06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.2f.00"));
    EXPECT_TRUE(KLV::isMetadataSet(preface));
    EXPECT_FALSE(KLV::isMetadataSet(KLV::Keys::kIndexTableSegment));
    Types::UniversalLabel oldFill = KLV::Keys::kFill;
    // Index 7 is the version byte of the label, and fill must be recognised whatever version it
    // carries.
    oldFill[7] = 0x01;
    EXPECT_TRUE(KLV::isFill(oldFill));
    EXPECT_FALSE(KLV::isEssence(oldFill));
}

TEST(FileSource, SeesAFileGrowWhileOpen)
{
    VexiloTest::TempDir dir;
    const auto path = (dir / "grow.bin").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << "abcd";
    }
    DataIO::File::FileDataSource source(path, 16);
    std::uint8_t buffer[8] = {};
    EXPECT_EQ(source.read(buffer, 8), 4u);
    // Reaching the end must not be final: once the file grows, the same open source has to report
    // and read the new bytes.
    EXPECT_TRUE(source.endOfStream());
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << "efgh";
    }
    EXPECT_EQ(source.remaining(), 4u);
    EXPECT_EQ(source.read(buffer, 8), 4u);
    EXPECT_EQ(std::string(buffer, buffer + 4), "efgh");
    source.seek(100);
    EXPECT_EQ(source.remaining(), 0u);  // past the end: 0, not a wrapped value
    EXPECT_EQ(source.read(buffer, 8), 0u);
    EXPECT_THROW(DataIO::File::FileDataSource((dir / "missing").string()), Exceptions::IOError);
}

// The element bytes of a generic-container key, and the track number they form.
TEST(ElementKey, ItemCountTypeAndNumberAndTheTrackNumber)
{
    namespace GC = MXF::SDK::GenericContainer;
    const Types::UniversalLabel key = GC::makeElementKey(0x16, 0x08, 0x03, 0x07);
    EXPECT_TRUE(GC::isElementKey(key));
    const GC::ElementKey element = GC::readElementKey(key);
    EXPECT_EQ(element.itemType, 0x16);
    EXPECT_EQ(element.elementCount, 0x08);
    EXPECT_EQ(element.elementType, 0x03);
    EXPECT_EQ(element.elementNumber, 0x07);
    // The four element bytes in key order, the item type as the highest, form the track number.
    EXPECT_EQ(element.trackNumber, 0x16080307u);
    EXPECT_TRUE(element.isSound());
    EXPECT_FALSE(element.isPicture());
    EXPECT_TRUE(GC::readElementKey(GC::makeElementKey(0x18, 1, 1, 0)).isPicture());
    EXPECT_FALSE(GC::isElementKey(KLV::Keys::kFill));
}
