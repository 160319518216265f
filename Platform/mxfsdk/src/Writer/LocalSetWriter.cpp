#include "MXF/SDK/Writer/LocalSetWriter.h"

#include "MXF/SDK/Exceptions/Exceptions.h"

namespace MXF {
namespace SDK {
namespace Writer {

void LocalSetWriter::header(std::uint16_t tag, std::size_t length)
{
    if (length > 0xFFFF)
        throw Exceptions::InvalidLength("local set item longer than 65535 bytes", __FILE__, __LINE__);
    ByteWriter out(mValue);
    out.be16(tag);
    out.be16(static_cast<std::uint16_t>(length));
}

void LocalSetWriter::item(std::uint16_t tag, const std::vector<std::uint8_t>& value)
{
    header(tag, value.size());
    ByteWriter(mValue).bytes(value);
}

void LocalSetWriter::u8(std::uint16_t tag, std::uint8_t value)
{
    header(tag, 1);
    mValue.push_back(value);
}

void LocalSetWriter::u16(std::uint16_t tag, std::uint16_t value)
{
    header(tag, 2);
    ByteWriter(mValue).be16(value);
}

void LocalSetWriter::u32(std::uint16_t tag, std::uint32_t value)
{
    header(tag, 4);
    ByteWriter(mValue).be32(value);
}

void LocalSetWriter::u64(std::uint16_t tag, std::uint64_t value)
{
    header(tag, 8);
    ByteWriter(mValue).be64(value);
}

void LocalSetWriter::key(std::uint16_t tag, const Key& value)
{
    identifier(tag, value.data(), value.size());
}

void LocalSetWriter::identifier(std::uint16_t tag, const std::uint8_t* bytes, std::size_t count)
{
    header(tag, count);
    ByteWriter(mValue).bytes(bytes, count);
}

void LocalSetWriter::rational(std::uint16_t tag, std::int32_t numerator, std::int32_t denominator)
{
    header(tag, 8);
    ByteWriter out(mValue);
    out.be32(static_cast<std::uint32_t>(numerator));
    out.be32(static_cast<std::uint32_t>(denominator));
}

void LocalSetWriter::utf16(std::uint16_t tag, const std::u16string& text)
{
    header(tag, text.size() * 2);
    ByteWriter(mValue).utf16(text);
}

void LocalSetWriter::timeStamp(std::uint16_t tag, const TimeStamp& value)
{
    header(tag, 8);
    ByteWriter out(mValue);
    out.be16(value.year);
    out.u8(value.month);
    out.u8(value.day);
    out.u8(value.hour);
    out.u8(value.minute);
    out.u8(value.second);
    out.u8(value.quarterMilliseconds);
}

void LocalSetWriter::keyBatch(std::uint16_t tag, const std::vector<Key>& items)
{
    header(tag, 8 + items.size() * 16);
    ByteWriter out(mValue);
    out.be32(static_cast<std::uint32_t>(items.size()));
    out.be32(16);
    for (const Key& k : items)
        out.key(k);
}

}  // namespace Writer
}  // namespace SDK
}  // namespace MXF
