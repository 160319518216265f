#pragma once
#include <string>
#include <string_view>

#include "brellcore/Export.h"

namespace brellcore {
namespace text {

// Simple one-to-one case folding for comparing texts without regard to case:
// Latin (ASCII, Latin-1, Extended-A and Additional), Greek, Cyrillic, Armenian
// and the full-width Latin letters. Characters outside these stay as they are.
BRELLCORE_API std::u16string FoldCase(std::u16string_view text);
BRELLCORE_API char16_t FoldCaseChar(char16_t c);

}  // namespace text
}  // namespace brellcore
