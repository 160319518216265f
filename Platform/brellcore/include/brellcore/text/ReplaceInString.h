#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "brellcore/Export.h"

namespace brellcore {
namespace text {

// Replaces every occurrence of find in text, scanning left to right and never
// inside a replacement just made. An empty find changes nothing. Answers the
// number of replacements.
BRELLCORE_API std::size_t ReplaceInString(std::u16string& text, std::u16string_view find, std::u16string_view replacement);
BRELLCORE_API std::size_t ReplaceInString(std::string& text, std::string_view find, std::string_view replacement);

}  // namespace text
}  // namespace brellcore
