#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "MXF/SDK/Types/UniversalLabel.h"

namespace Vexilo {

// The dotted lower-case text of a label ("06.0e.2b.34.04.01.01.03...") as UTF-16.
std::u16string LabelText(const MXF::SDK::Types::UniversalLabel& label);

}  // namespace Vexilo
