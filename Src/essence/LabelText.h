#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "MXF/SDK/Types/UniversalLabel.h"

namespace Vexilo {

// The dotted lower-case text of a label ("06.0e.2b.34.04.01.01.03...") as UTF-16.
std::u16string LabelText(const MXF::SDK::Types::UniversalLabel& label);

// Whether two dotted label texts name the same label. The registry version byte
// (byte 7) is left out of the comparison: SMPTE ST 400 says it is not part of a
// label's identity, and writers put other register versions there than the ones
// our tables list (ffmpeg's MPEG-2 MP@H-14 label carries 03 where the register
// entry has 08). Texts that are not 16-byte dotted labels compare exactly.
bool SameLabelIgnoringVersion(std::u16string_view a, std::u16string_view b);

}  // namespace Vexilo
