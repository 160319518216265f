#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/KLV/Packet.h"
#include "MXF/SDK/Types/LocalTag.h"

namespace MXF {
namespace SDK {
namespace Metadata {

// The items of a local set value (2-byte tag, 2-byte length, value), for any KLV
// whose value is coded that way: header metadata sets, index table segments and
// private items such as camera metadata.
class MXFSDK_API LocalSet {
public:
    struct Item {
        Types::LocalTag tag;
        std::uint32_t offset;  // of the item's value within the set value
        std::uint16_t length;
    };

    // Copies and walks the bytes. With `strict`, an item that runs past the end of the
    // value throws Exceptions::InvalidLength; otherwise the items before it are kept
    // and the broken tail is dropped (truncated() then answers true).
    LocalSet(const std::uint8_t* data, std::size_t size, bool strict = true);
    // Reads the packet's whole value (within its memory limit) and walks it.
    explicit LocalSet(KLV::Packet& packet, bool strict = true);

    const std::vector<Item>& items() const { return mItems; }
    // The first item with that tag, or null.
    const Item* find(Types::LocalTag tag) const;
    const std::uint8_t* valueOf(const Item& item) const { return mBytes.data() + item.offset; }
    const std::vector<std::uint8_t>& bytes() const { return mBytes; }
    bool truncated() const { return mTruncated; }

private:
    void walk(bool strict);

    std::vector<std::uint8_t> mBytes;
    std::vector<Item> mItems;
    bool mTruncated = false;
};

}  // namespace Metadata
}  // namespace SDK
}  // namespace MXF
