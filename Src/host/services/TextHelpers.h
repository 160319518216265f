#pragma once
#include <string_view>

namespace Vexilo {

// Whether part occurs in text when 'A'..'Z' count as 'a'..'z' on both sides
// (no other folding). An empty part is found in any non-empty text only.
bool ContainsIgnoringAsciiCase(std::u16string_view text, std::u16string_view part);

}  // namespace Vexilo
