/*
 * Converts UTF-16 text to a UTF-8 std::string through the shared converter.
 */
#include "Tolvar/StringUtils.h"

#include "brellcore/text/Unicode.h"

namespace Tolvar {

std::string MakeStdString(std::u16string_view text) { return brellcore::text::UTF16to8(text); }

}  // namespace Tolvar
