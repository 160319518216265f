#pragma once
// UTF-8 <-> UTF-16 conversion used by messages, paths and string properties.
#include <string>

namespace MXF {
namespace SDK {
namespace Types {
namespace TextConversion {

// Invalid UTF-8 bytes become U+FFFD so a conversion never fails.
std::u16string toUTF16(const std::string& text);
// Unpaired surrogates become U+FFFD.
std::string toUTF8(const std::u16string& text);

}  // namespace TextConversion
}  // namespace Types
}  // namespace SDK
}  // namespace MXF
