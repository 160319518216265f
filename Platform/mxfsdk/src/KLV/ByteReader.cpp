/*
 * Reads and writes big-endian integers, labels and raw runs of bytes in memory. Each read passes
 * through require(), which throws InvalidLength before a byte beyond the end is touched. The
 * writer methods split a wide integer into halves, high half first, until single bytes are left
 * for u8().
 */
#include "MXF/SDK/KLV/ByteReader.h"

#include <cstring>

#include "MXF/SDK/Exceptions/Exceptions.h"

namespace MXF {
namespace SDK {
namespace KLV {

void ByteReader::require(std::size_t count) const
{
    if (count > remaining())
        throw Exceptions::InvalidLength("item of " + std::to_string(count) + " bytes runs past its value (" +
                                            std::to_string(remaining()) + " left)",
                                        __FILE__, __LINE__);
}

void ByteReader::requireItems(std::uint64_t count, std::uint64_t itemSize) const
{
    // Dividing instead of multiplying keeps count * itemSize from overflowing: with 100 bytes left
    // and 18-byte items, 100 / 18 is 5, so a count of 6 throws. A zero itemSize would divide by
    // zero and is let through, as such items take no room.
    if (itemSize && count > remaining() / itemSize)
        throw Exceptions::InvalidLength("batch of " + std::to_string(count) + " items of " + std::to_string(itemSize) +
                                            " bytes runs past its value",
                                        __FILE__, __LINE__);
}

std::uint8_t ByteReader::u8()
{
    require(1);
    return mData[mPosition++];
}

std::uint16_t ByteReader::u16()
{
    require(2);
    const std::uint8_t* p = mData + mPosition;
    mPosition += 2;
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t ByteReader::u32()
{
    require(4);
    const std::uint8_t* p = mData + mPosition;
    mPosition += 4;
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

std::uint64_t ByteReader::u64()
{
    // The high half needs a statement of its own: two u32() calls inside one expression could run
    // in either order and swap the halves.
    const std::uint64_t high = u32();
    return (high << 32) | u32();
}

Types::UniversalLabel ByteReader::ul()
{
    require(16);
    Types::UniversalLabel out(mData + mPosition);
    mPosition += 16;
    return out;
}

void ByteReader::bytes(std::uint8_t* out, std::size_t count)
{
    require(count);
    // A zero count may come with a null pointer, which memcpy does not accept even for no bytes.
    if (count)
        std::memcpy(out, mData + mPosition, count);
    mPosition += count;
}

void ByteReader::skip(std::size_t count)
{
    require(count);
    mPosition += count;
}

void ByteWriter::u16(std::uint16_t v)
{
    u8(static_cast<std::uint8_t>(v >> 8));
    u8(static_cast<std::uint8_t>(v));
}

void ByteWriter::u32(std::uint32_t v)
{
    u16(static_cast<std::uint16_t>(v >> 16));
    u16(static_cast<std::uint16_t>(v));
}

void ByteWriter::u64(std::uint64_t v)
{
    u32(static_cast<std::uint32_t>(v >> 32));
    u32(static_cast<std::uint32_t>(v));
}

}  // namespace KLV
}  // namespace SDK
}  // namespace MXF
