/*
 * Takes generic container element keys apart and builds them. The first bytes are a fixed prefix
 * and the last four describe the element; reading and building use the same order for those four.
 */
#include "MXF/SDK/GenericContainer/ElementKey.h"

#include "MXF/SDK/KLV/ByteReader.h"
#include "MXF/SDK/Types/LabelMatch.h"

namespace MXF {
namespace SDK {
namespace GenericContainer {

// The last four zeros are places that makeElementKey() fills in.
const Types::UniversalLabel kElementKeyPrefix{0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x01,
                                              0x0d, 0x01, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00};

// The prefix is not checked, so any label yields numbers; they mean something only once the caller
// knows that the key is an element key.
ElementKey readElementKey(const Types::UniversalLabel& key)
{
    ElementKey element;
    KLV::ByteReader bytes(key.data() + kElementKeyPrefixLength, 16 - kElementKeyPrefixLength);
    element.itemType = bytes.u8();
    element.elementCount = bytes.u8();
    element.elementType = bytes.u8();
    element.elementNumber = bytes.u8();
    // A second reader starts over at the same four bytes to take them as the single number that
    // tracks are matched by.
    KLV::ByteReader number(key.data() + kElementKeyPrefixLength, 16 - kElementKeyPrefixLength);
    element.trackNumber = number.u32();
    return element;
}

bool isElementKey(const Types::UniversalLabel& key)
{
    return Types::matches(key, kElementKeyPrefix, kElementKeyPrefixLength);
}

Types::UniversalLabel makeElementKey(std::uint8_t itemType, std::uint8_t elementCount, std::uint8_t elementType,
                                     std::uint8_t elementNumber)
{
    Types::UniversalLabel key = kElementKeyPrefix;
    key[12] = itemType;
    key[13] = elementCount;
    key[14] = elementType;
    key[15] = elementNumber;
    return key;
}

}  // namespace GenericContainer
}  // namespace SDK
}  // namespace MXF
