/*
 * Writes KLV packets, a 16-byte key followed by a BER length and the value, into a ByteWriter.
 * Packet writing and filler both go through writeKL, and fillToKAG uses filler to move the
 * writer's position onto a grid boundary.
 */
#include "MXF/SDK/Writer/KLVWriting.h"

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "MXF/SDK/KLV/Keys.h"

namespace MXF {
namespace SDK {
namespace Writer {
namespace Keys {

Key metadataSet(std::uint8_t byte14, std::uint8_t byte15)
{
    return {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x53, 0x01, 0x01, 0x0d, 0x01, 0x01, 0x01, 0x01, 0x01, byte14, byte15};
}

}  // namespace Keys

void writeKL(ByteWriter& out, const Key& key, std::uint64_t valueLength, unsigned berSize)
{
    out.key(key);
    out.ber(valueLength, berSize);
}

void writeKLV(ByteWriter& out, const Key& key, const std::vector<std::uint8_t>& value, unsigned berSize)
{
    writeKL(out, key, value.size(), berSize);
    out.bytes(value);
}

void writeFillKLV(ByteWriter& out, std::uint64_t totalSize, unsigned berSize)
{
    // Zero means choose the length form: 4 bytes when the total allows it, else 1, so a total of
    // 17 still makes an empty filler.
    if (berSize == 0)
        berSize = totalSize >= 16 + 4 ? 4 : 1;
    if (totalSize < 16 + berSize)
        throw Exceptions::InvalidLength("fill size smaller than a key and its length", __FILE__, __LINE__);
    const std::uint64_t valueLength = totalSize - 16 - berSize;
    writeKL(out, KLV::Keys::kFill, valueLength, berSize);
    out.zeros(static_cast<std::size_t>(valueLength));
}

std::uint64_t fillToKAG(ByteWriter& out, std::uint32_t kag)
{
    if (kag <= 1)
        return 0;
    const std::uint64_t position = out.position();
    const std::uint64_t rest = position % kag;
    if (rest == 0)
        return 0;
    std::uint64_t gap = kag - rest;
    // Whole grid steps keep the end aligned while making room for the packet. With kag 512 at
    // position 1000, the first gap is 24.
    while (gap < kMinimumFillSize)
        gap += kag;
    writeFillKLV(out, gap);
    return gap;
}

}  // namespace Writer
}  // namespace SDK
}  // namespace MXF
