/*
 * Splits '/'-separated paths as pure text, without touching the disk, and converts them to and
 * from UTF-8. Folder plus name gives back the path, and title plus extension the name:
 * "a/clip.tar.gz" splits into "a/" and "clip.tar.gz", then "clip.tar" and ".gz".
 */
#include "brellcore/filesupport/PathText.h"

#include "brellcore/text/Unicode.h"

namespace brellcore {
namespace filesupport {
namespace {

std::size_t NameStart(std::u16string_view path)
{
    const std::size_t slash = path.rfind(u'/');
    // A path ending in '/' gives its full length, hence an empty name.
    return slash == std::u16string_view::npos ? 0 : slash + 1;
}

// Position of the extension's dot within the name, or npos.
std::size_t ExtensionDot(std::u16string_view name)
{
    const std::size_t dot = name.rfind(u'.');
    // A leading dot alone starts no extension, so ".profile" is all title.
    return dot == 0 ? std::u16string_view::npos : dot;
}

}  // namespace

std::u16string GetFolderPart(std::u16string_view path) { return std::u16string(path.substr(0, NameStart(path))); }

std::u16string GetNamePart(std::u16string_view path) { return std::u16string(path.substr(NameStart(path))); }

std::u16string GetTitlePart(std::u16string_view path)
{
    const std::u16string_view name = path.substr(NameStart(path));
    // Without an extension the count is npos, which takes the whole name.
    return std::u16string(name.substr(0, ExtensionDot(name)));
}

std::u16string GetExtensionPart(std::u16string_view path)
{
    const std::u16string_view name = path.substr(NameStart(path));
    const std::size_t dot = ExtensionDot(name);
    return dot == std::u16string_view::npos ? std::u16string() : std::u16string(name.substr(dot));
}

std::string ToNativePath(std::u16string_view path) { return text::UTF16to8(path); }

std::u16string FromNativePath(std::string_view path) { return text::UTF8to16(path); }

}  // namespace filesupport
}  // namespace brellcore
