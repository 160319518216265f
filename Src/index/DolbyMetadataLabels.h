#pragma once
#include "MXF/SDK/Types/UniversalLabel.h"

namespace Vexilo {

// The data definition of a Dolby Vision metadata track,
// 06.0e.2b.34.01.02.01.05.0e.09.06.07.01.01.01.00.
const MXF::SDK::Types::UniversalLabel& DolbyDataDefinition();
// A key whose bytes 0 to 14 are those of the data definition; byte 15 is not
// examined.
bool IsDolbyMetadataKey(const MXF::SDK::Types::UniversalLabel& key);

}  // namespace Vexilo
