/*
 * Appends big-endian integers, raw bytes, UTF-16 text and BER lengths to mOut. A field whose value
 * is not known yet can be written as a placeholder and filled in later with patchBE32 or
 * patchBE64, which overwrite without changing the size.
 */
#include "MXF/SDK/Writer/ByteWriter.h"

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/BER.h"

namespace MXF {
namespace SDK {
namespace Writer {

void ByteWriter::be16(std::uint16_t value)
{
    mOut.push_back(static_cast<std::uint8_t>(value >> 8));
    mOut.push_back(static_cast<std::uint8_t>(value));
}

void ByteWriter::be32(std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        mOut.push_back(static_cast<std::uint8_t>(value >> shift));
}

void ByteWriter::be64(std::uint64_t value)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        mOut.push_back(static_cast<std::uint8_t>(value >> shift));
}

void ByteWriter::bytes(const void* data, std::size_t count)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    mOut.insert(mOut.end(), p, p + count);
}

// Writes neither a length nor a terminator; a caller that needs one adds it.
void ByteWriter::utf16(const std::u16string& text)
{
    for (char16_t c : text)
        be16(static_cast<std::uint16_t>(c));
}

unsigned ByteWriter::shortestBerSize(std::uint64_t length)
{
    // Encodes into a scratch buffer just to learn the size, so nothing is appended to mOut.
    std::uint8_t scratch[KLV::BER::kMaxSize];
    return static_cast<unsigned>(KLV::BER::encode(length, scratch, 0));
}

void ByteWriter::ber(std::uint64_t length, unsigned berSize)
{
    std::uint8_t encoded[KLV::BER::kMaxSize];
    const std::size_t n = KLV::BER::encode(length, encoded, berSize);
    bytes(encoded, n);
}

void ByteWriter::patchBE32(std::size_t at, std::uint32_t value)
{
    // All four bytes must already have been written, because patching does not grow the buffer.
    if (at + 4 > mOut.size())
        throw Exceptions::InvalidLength("patch beyond the written bytes", __FILE__, __LINE__);
    // For 0x01020304 the shifts 24, 16, 8 and 0 store 01, 02, 03 and 04 from position at onwards.
    for (int i = 0; i < 4; ++i)
        mOut[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

void ByteWriter::patchBE64(std::size_t at, std::uint64_t value)
{
    if (at + 8 > mOut.size())
        throw Exceptions::InvalidLength("patch beyond the written bytes", __FILE__, __LINE__);
    for (int i = 0; i < 8; ++i)
        mOut[at + i] = static_cast<std::uint8_t>(value >> (56 - 8 * i));
}

}  // namespace Writer
}  // namespace SDK
}  // namespace MXF
