#pragma once
#include <string>
#include <string_view>

#include "Tolvar/Export.h"

namespace Tolvar {

// Narrow text for the host's 8-bit fields: UTF-8, the system's multi-byte
// encoding here. Lone surrogates become U+FFFD.
TOLVAR_API std::string MakeStdString(std::u16string_view text);

class TOLVAR_API StringUtils {
public:
    static std::string ToMultiByte(std::u16string_view text) { return MakeStdString(text); }
};

}  // namespace Tolvar
