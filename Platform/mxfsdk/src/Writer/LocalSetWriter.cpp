/*
 * Builds the value of a local set, item by item, in memory. The typed methods put a tag and a
 * 16-bit length through header() and then append exactly that many bytes, so the items follow one
 * another in call order. Nothing checks for repeated tags.
 */
#include "MXF/SDK/Writer/LocalSetWriter.h"

#include "MXF/SDK/Exceptions/Exceptions.h"

namespace MXF {
namespace SDK {
namespace Writer {

Types::UniversalLabel metadataSetKey(std::uint8_t byte14, std::uint8_t byte15)
{
    return {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x53, 0x01, 0x01, 0x0d, 0x01, 0x01, 0x01, 0x01, 0x01, byte14, byte15};
}

void LocalSetWriter::header(std::uint16_t tag, std::size_t length)
{
    // The length field has 16 bits, so a longer value would be cut by the cast below. Throwing
    // before the tag is written leaves the set as it was.
    if (length > 0xFFFF)
        throw Exceptions::InvalidLength("local set item longer than 65535 bytes", __FILE__, __LINE__);
    mOut.u16(tag);
    mOut.u16(static_cast<std::uint16_t>(length));
}

void LocalSetWriter::item(std::uint16_t tag, const std::vector<std::uint8_t>& value)
{
    header(tag, value.size());
    mOut.bytes(value.data(), value.size());
}

void LocalSetWriter::u8(std::uint16_t tag, std::uint8_t value)
{
    header(tag, 1);
    mOut.u8(value);
}

void LocalSetWriter::u16(std::uint16_t tag, std::uint16_t value)
{
    header(tag, 2);
    mOut.u16(value);
}

void LocalSetWriter::u32(std::uint16_t tag, std::uint32_t value)
{
    header(tag, 4);
    mOut.u32(value);
}

void LocalSetWriter::u64(std::uint16_t tag, std::uint64_t value)
{
    header(tag, 8);
    mOut.u64(value);
}

void LocalSetWriter::label(std::uint16_t tag, const Types::UniversalLabel& value)
{
    identifier(tag, value.data(), 16);
}

void LocalSetWriter::identifier(std::uint16_t tag, const std::uint8_t* bytes, std::size_t count)
{
    header(tag, count);
    mOut.bytes(bytes, count);
}

// Both halves keep their two's complement bits, so -1 is written as 0xFFFFFFFF.
void LocalSetWriter::rational(std::uint16_t tag, std::int32_t numerator, std::int32_t denominator)
{
    header(tag, 8);
    mOut.u32(static_cast<std::uint32_t>(numerator));
    mOut.u32(static_cast<std::uint32_t>(denominator));
}

// Writes UTF-16 code units without a terminator. Surrogate pairs count as two units, and the limit
// is 32767 units.
void LocalSetWriter::utf16(std::uint16_t tag, const std::u16string& text)
{
    header(tag, text.size() * 2);
    for (char16_t c : text)
        mOut.u16(static_cast<std::uint16_t>(c));
}

void LocalSetWriter::timeStamp(std::uint16_t tag, const TimeStamp& value)
{
    header(tag, 8);
    mOut.u16(value.year);
    mOut.u8(value.month);
    mOut.u8(value.day);
    mOut.u8(value.hour);
    mOut.u8(value.minute);
    mOut.u8(value.second);
    mOut.u8(value.quarterMilliseconds);
}

// A batch starts with its item count and item size, so an empty one still takes 8 bytes. At 16
// bytes an item, 4095 labels are the most that header() accepts.
void LocalSetWriter::labelBatch(std::uint16_t tag, const std::vector<Types::UniversalLabel>& items)
{
    header(tag, 8 + items.size() * 16);
    mOut.u32(static_cast<std::uint32_t>(items.size()));
    mOut.u32(16);
    for (const auto& k : items)
        mOut.ul(k);
}

}  // namespace Writer
}  // namespace SDK
}  // namespace MXF
