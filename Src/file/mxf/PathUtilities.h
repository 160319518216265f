#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace Vexilo {

// Removes a long-path prefix in place: "\\?\UNC\server\share" becomes
// "\\server\share", "\\?\C:\a" becomes "C:\a"; other paths stay as they are.
void StripLongPathPrefix(std::u16string& path);

// NAME followed by NUMBER in decimal.
std::u16string FormatNameWithNumber(std::u16string_view name, std::uint32_t number);

// Ordinal substring test.
bool ContainsText(std::u16string_view text, std::u16string_view part);

// Paths of the host may use either separator; both count in the two tests below.

// Whether the path runs through a folder named "Avid MediaFiles".
bool IsAvidMediaFilesPath(std::u16string_view path);
// Whether the file's own folder is named "Sub".
bool IsInSubFolder(std::u16string_view path);

}  // namespace Vexilo

namespace MXFUtils {

// PATH with its base name replaced by NEW_BASE_NAME; folder and extension kept.
std::u16string ReplaceFileBaseName(std::u16string_view path, std::u16string_view newBaseName);

// The decimal number at the start of TEXT (leading blanks skipped); 0 when
// there is none or it does not fit in 32 bits.
std::int32_t ParseInt(std::u16string_view text);

}  // namespace MXFUtils
