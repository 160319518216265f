/*
 * Splits the value of a local set into items, each with a two-byte big-endian tag, a two-byte
 * big-endian length and the value bytes. Both constructors first copy the bytes into mBytes and
 * then run the same walk, which records offsets into that copy instead of pointers. In strict mode
 * a damaged item makes construction throw. Otherwise the walk stops there, keeps the items before
 * it and marks the set as truncated.
 */
#include "MXF/SDK/Metadata/LocalSet.h"

#include "MXF/SDK/Exceptions/Exceptions.h"

namespace MXF {
namespace SDK {
namespace Metadata {

LocalSet::LocalSet(const std::uint8_t* data, std::size_t size, bool strict) : mBytes(data, data + size)
{
    walk(strict);
}

LocalSet::LocalSet(KLV::Packet& packet, bool strict) : mBytes(packet.value().bytes())
{
    // The packet's own value can go as soon as mBytes holds the copy that the item offsets refer
    // to.
    packet.value().discard();
    walk(strict);
}

void LocalSet::walk(bool strict)
{
    std::size_t pos = 0;
    const std::size_t size = mBytes.size();
    while (pos < size) {
        // The four header bytes are checked before the length is read from them. For 01 02 00 03
        // in a 7-byte set, 3 fits in 7 - 0 - 4, giving tag 0x0102, value offset 4 and next
        // position 7; in a 6-byte set only 2 bytes remain and the item is rejected.
        if (size - pos < 4 ||
            static_cast<std::size_t>((mBytes[pos + 2] << 8) | mBytes[pos + 3]) > size - pos - 4) {
            if (strict)
                throw Exceptions::InvalidLength("local set item at " + std::to_string(pos) +
                                                    " runs past the end of its set",
                                                __FILE__, __LINE__);
            mTruncated = true;
            return;
        }
        const auto tag = static_cast<std::uint16_t>((mBytes[pos] << 8) | mBytes[pos + 1]);
        const auto length = static_cast<std::uint16_t>((mBytes[pos + 2] << 8) | mBytes[pos + 3]);
        mItems.push_back(Item{tag, static_cast<std::uint32_t>(pos + 4), length});
        pos += 4 + length;
    }
}

const LocalSet::Item* LocalSet::find(Types::LocalTag tag) const
{
    // When a tag occurs twice, the first item in file order is returned.
    for (const auto& item : mItems) {
        if (item.tag == tag)
            return &item;
    }
    return nullptr;
}

}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
