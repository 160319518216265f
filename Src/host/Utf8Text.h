#pragma once
#include <string>
#include <string_view>

namespace Vexilo {

// UTF-16 text (paths, exception messages) as UTF-8 for trace lines; a lone
// surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

}  // namespace Vexilo
