/*
 * Holds one 16-byte label and checks KLV keys against it.
 */
#include "index/DolbyMetadataLabels.h"

#include <algorithm>

namespace Vexilo {

const MXF::SDK::Types::UniversalLabel& DolbyDataDefinition()
{
    static const MXF::SDK::Types::UniversalLabel sLabel = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x05,
                                                           0x0e, 0x09, 0x06, 0x07, 0x01, 0x01, 0x01, 0x00};
    return sLabel;
}

bool IsDolbyMetadataKey(const MXF::SDK::Types::UniversalLabel& key)
{
    // Only the first 15 bytes count; keys differing in the last byte alone also match.
    return std::equal(key.data(), key.data() + 15, DolbyDataDefinition().data());
}

}  // namespace Vexilo
