/*
 * Holds the fixed keys of some KLV items and sorts a key into essence, system item, index table
 * segment, metadata set or fill. Two of the tests compare with a constant through Types::matches;
 * the others look at chosen bytes and so accept a family of keys. A key can be none of these, and
 * isMetadataSet() is partly defined by exclusion, through two of the other tests.
 */
#include "MXF/SDK/KLV/Keys.h"

#include "MXF/SDK/Types/LabelMatch.h"

namespace MXF {
namespace SDK {
namespace KLV {

namespace Keys {
const Types::UniversalLabel kFill{0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x02,
                                  0x03, 0x01, 0x02, 0x10, 0x01, 0x00, 0x00, 0x00};
const Types::UniversalLabel kIndexTableSegment{0x06, 0x0e, 0x2b, 0x34, 0x02, 0x53, 0x01, 0x01,
                                               0x0d, 0x01, 0x02, 0x01, 0x01, 0x10, 0x01, 0x00};
const Types::UniversalLabel kPrimerPack{0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01,
                                        0x0d, 0x01, 0x02, 0x01, 0x01, 0x05, 0x01, 0x00};
const Types::UniversalLabel kRandomIndexPack{0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01,
                                             0x0d, 0x01, 0x02, 0x01, 0x01, 0x11, 0x01, 0x00};
const Types::UniversalLabel kPartitionPackPrefix{0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01,
                                                 0x0d, 0x01, 0x02, 0x01, 0x01, 0x00, 0x00, 0x00};
}  // namespace Keys

bool isEssence(const Types::UniversalLabel& key)
{
    // Byte 7, the version, is left out of the test, so keys that differ only there get the same
    // answer.
    if (!key.isSMPTELabel() || key[4] != 0x01 || key[5] != 0x02 || key[6] != 0x01)
        return false;
    const bool smpte = key[8] == 0x0d && key[9] == 0x01 && key[10] == 0x03 && key[11] == 0x01;
    // Some writers register their essence keys under an organisation node.
    const bool organisation = key[8] == 0x0e && key[10] == 0x03 && key[11] == 0x01;
    if (!smpte && !organisation)
        return false;
    // From here byte 12 alone decides; bytes 13 to 15 are not looked at.
    switch (key[12]) {
    case 0x05:  // SDTI-CP picture
    case 0x06:  // SDTI-CP sound
    case 0x07:  // SDTI-CP data
    case 0x15:  // GC picture
    case 0x16:  // GC sound
    case 0x17:  // GC data
    case 0x18:  // GC compound
        return true;
    default:
        return false;
    }
}

bool isSystemItem(const Types::UniversalLabel& key)
{
    return key.isSMPTELabel() && key[4] == 0x02 && key[8] == 0x0d && key[9] == 0x01 && key[10] == 0x03 &&
           key[11] == 0x01 && (key[12] == 0x04 || key[12] == 0x14);
}

bool isIndexTableSegment(const Types::UniversalLabel& key) { return Types::matches(key, Keys::kIndexTableSegment); }

bool isMetadataSet(const Types::UniversalLabel& key)
{
    // An index table segment's key also has 0x02 and 0x53 in bytes 4 and 5 and would pass for a
    // metadata set without the exclusion. isSystemItem() does not look at byte 5, so a system key
    // with 0x53 there has to be excluded too.
    return key.isSMPTELabel() && key[4] == 0x02 && key[5] == 0x53 && !isIndexTableSegment(key) &&
           !isSystemItem(key);
}

bool isFill(const Types::UniversalLabel& key)
{
    // Version byte 01 (the 2004 edition's value) and 02 are both in use.
    return Types::matches(key, Keys::kFill);
}

}  // namespace KLV
}  // namespace SDK
}  // namespace MXF
