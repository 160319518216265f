#pragma once
#include <cstddef>
#include <cstdint>

#include "MXF/SDK/Export.h"
#include "MXF/SDK/Types/UniversalLabel.h"

namespace MXF {
namespace SDK {
namespace GenericContainer {

// The layout of an essence element key of the generic container (SMPTE ST 379-1):
// a 12-byte prefix (06 0e 2b 34 01 02 01 01 0d 01 03 01, the registry version byte
// not counted), then the item type, the element count, the element type and the
// element number. The four element bytes read as one big-endian number are the
// track number by which a track of the header metadata names its elements.

// Item types (byte 12), the generic container's and the SDTI-CP compatible ones.
namespace ItemType {
constexpr std::uint8_t kContentPackagePicture = 0x05;
constexpr std::uint8_t kContentPackageSound = 0x06;
constexpr std::uint8_t kContentPackageData = 0x07;
constexpr std::uint8_t kPicture = 0x15;
constexpr std::uint8_t kSound = 0x16;
constexpr std::uint8_t kData = 0x17;
// A compound element holding picture and sound together, as DV is written.
constexpr std::uint8_t kCompound = 0x18;
}  // namespace ItemType

constexpr std::size_t kElementKeyPrefixLength = 12;
MXFSDK_API extern const Types::UniversalLabel kElementKeyPrefix;

// The element bytes of an essence element key.
struct ElementKey {
    std::uint8_t itemType = 0;
    std::uint8_t elementCount = 0;
    std::uint8_t elementType = 0;
    std::uint8_t elementNumber = 0;
    std::uint32_t trackNumber = 0;  // the four bytes as one big-endian number

    // Picture items, the compound one included (its DV frames carry the picture).
    bool isPicture() const
    {
        return itemType == ItemType::kPicture || itemType == ItemType::kContentPackagePicture ||
               itemType == ItemType::kCompound;
    }
    bool isSound() const { return itemType == ItemType::kSound || itemType == ItemType::kContentPackageSound; }
    bool isData() const { return itemType == ItemType::kData || itemType == ItemType::kContentPackageData; }
};

// The element bytes of KEY, read through the byte reader (whatever the prefix).
MXFSDK_API ElementKey readElementKey(const Types::UniversalLabel& key);
// Whether KEY has the generic container's element key prefix.
MXFSDK_API bool isElementKey(const Types::UniversalLabel& key);
// The generic-container element key of these element bytes.
MXFSDK_API Types::UniversalLabel makeElementKey(std::uint8_t itemType, std::uint8_t elementCount,
                                                std::uint8_t elementType, std::uint8_t elementNumber);

}  // namespace GenericContainer
}  // namespace SDK
}  // namespace MXF
