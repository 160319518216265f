#pragma once
#include <string>
#include <string_view>

namespace VexiloHost {

// UTF-8 text (command-line paths) as the host's UTF-16; invalid bytes become U+FFFD.
std::u16string ToUtf16(std::string_view text);

}  // namespace VexiloHost
