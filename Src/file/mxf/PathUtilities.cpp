/*
 * Small string helpers for file paths and the names and numbers in them. Apart from the base-name
 * replacement, which hands the splitting and joining to the path library, they work on the
 * characters alone. Comparisons are case-sensitive.
 */
#include "file/mxf/PathUtilities.h"

#include "Tolvar/PathUtils.h"
#include "brellcore/text/NumberText.h"
#include "brellcore/text/UTF16StringStream.h"

namespace Vexilo {
namespace {

constexpr std::u16string_view kLongUNCPrefix = u"\\\\?\\UNC\\";
constexpr std::u16string_view kLongPathPrefix = u"\\\\?\\";

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

bool StartsWith(std::u16string_view text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void StripLongPathPrefix(std::u16string& path)
{
    // The UNC form must be tested first, because the shorter prefix matches it as well and would
    // leave "UNC\server\share". Of the eight prefix characters, six are erased from index 1, so
    // the first and the last backslash remain.
    if (StartsWith(path, kLongUNCPrefix))
        path.erase(1, kLongUNCPrefix.size() - 2);  // keeps the two backslashes of the UNC path
    else if (StartsWith(path, kLongPathPrefix))
        path.erase(0, kLongPathPrefix.size());
}

std::u16string FormatNameWithNumber(std::u16string_view name, std::uint32_t number)
{
    std::u16string text(name);
    text += brellcore::text::NumberToString(number);
    return text;
}

bool ContainsText(std::u16string_view text, std::u16string_view part)
{
    return text.find(part) != std::u16string_view::npos;
}

bool IsAvidMediaFilesPath(std::u16string_view path)
{
    constexpr std::u16string_view kFolder = u"Avid MediaFiles";
    for (std::size_t at = path.find(kFolder); at != std::u16string_view::npos; at = path.find(kFolder, at + 1)) {
        const std::size_t after = at + kFolder.size();
        // The name must fill a whole path component, with a separator on both sides; "Avid
        // MediaFiles 2" fails, and the search goes on to later occurrences.
        if (at > 0 && IsSeparator(path[at - 1]) && after < path.size() && IsSeparator(path[after]))
            return true;
    }
    return false;
}

bool IsInSubFolder(std::u16string_view path)
{
    constexpr std::u16string_view kSubFolder = u"Sub";
    const std::size_t last = path.find_last_of(u"/\\");
    // The separator before "Sub" and at least one character before that.
    if (last == std::u16string_view::npos || last < kSubFolder.size() + 2)
        return false;
    // For "a/Sub/x.mxf" the last separator is at 5, so index 1 must be a separator and indices 2
    // to 4 must read "Sub". The check above keeps these subtractions from wrapping below zero.
    return IsSeparator(path[last - kSubFolder.size() - 1]) &&
           path.substr(last - kSubFolder.size(), kSubFolder.size()) == kSubFolder;
}

}  // namespace Vexilo

namespace MXFUtils {

std::u16string ReplaceFileBaseName(std::u16string_view path, std::u16string_view newBaseName)
{
    using Tolvar::PathUtils;
    return PathUtils::MakeFullPath(PathUtils::GetDrivePart(path), PathUtils::GetDirectoryPart(path), newBaseName,
                                   PathUtils::GetExtensionPart(path));
}

std::int32_t ParseInt(std::u16string_view text)
{
    brellcore::text::UTF16IStringStream stream{std::u16string(text)};
    std::int32_t value = 0;
    stream >> value;
    // The stream state decides, so whatever a failed read left in the value is not returned.
    return stream ? value : 0;
}

}  // namespace MXFUtils
