/*
 * Takes apart, joins and normalizes slash-separated UTF-16 paths. Most of the work is textual:
 * Steps cuts a path into names, ToNormalizedPath resolves dots over them, and joining, relative
 * folders and the top-level test build on that. ExistsOnDisk is what touches the file system, and
 * MakeUniqueFilename calls it until a name is free.
 */
#include "Tolvar/PathUtils.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "brellcore/filesupport/PathText.h"
#include "brellcore/text/NumberText.h"

namespace Tolvar {
namespace {

namespace text = brellcore::filesupport;

bool EndsWithSeparator(std::u16string_view path) { return !path.empty() && path.back() == u'/'; }

// The steps are views into PATH, so its text must outlive them. Empty steps are dropped: "/a//b/"
// gives "a" and "b".
std::vector<std::u16string_view> Steps(std::u16string_view path)
{
    std::vector<std::u16string_view> steps;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(u'/', start);
        if (end == std::u16string_view::npos)
            end = path.size();
        if (end > start)
            steps.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return steps;
}

}  // namespace

// True for folders as well as files. The error_code form reports a failed query as false instead
// of throwing.
bool PathUtils::ExistsOnDisk(std::u16string_view path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::exists(std::filesystem::path(text::ToNativePath(path)), error);
}

std::u16string PathUtils::GetDrivePart(std::u16string_view) { return {}; }

std::u16string PathUtils::GetDirectoryPart(std::u16string_view path) { return text::GetFolderPart(path); }

std::u16string PathUtils::GetFullDirectoryPart(std::u16string_view path)
{
    return GetDrivePart(path) + GetDirectoryPart(path);
}

std::u16string PathUtils::GetFilePart(std::u16string_view path)
{
    // A path ending in a slash names a folder, so it goes through GetNamePart rather than
    // GetTitlePart.
    if (EndsWithSeparator(path))
        return text::GetNamePart(RemoveTrailingSlash(path));
    return text::GetTitlePart(path);
}

std::u16string PathUtils::GetFullFilePart(std::u16string_view path) { return text::GetNamePart(path); }

std::u16string PathUtils::GetExtensionPart(std::u16string_view path) { return text::GetExtensionPart(path); }

std::u16string PathUtils::AddTrailingSlash(std::u16string_view path)
{
    std::u16string out(path);
    // An empty path stays empty, so joining it with a relative path does not make the result
    // absolute.
    if (!out.empty() && !EndsWithSeparator(out))
        out += u'/';
    return out;
}

std::u16string PathUtils::RemoveTrailingSlash(std::u16string_view path)
{
    // The size test keeps the root: "/" stays "/", while "a//" becomes "a".
    while (path.size() > 1 && EndsWithSeparator(path))
        path.remove_suffix(1);
    return std::u16string(path);
}

std::u16string PathUtils::MakeFullPath(std::u16string_view drive, std::u16string_view directory,
                                       std::u16string_view name, std::u16string_view extension)
{
    std::u16string out(drive);
    out += AddTrailingSlash(directory);
    out += name;
    if (!extension.empty()) {
        // Accepts an extension with or without its dot, so "mov" and ".mov" give the same path.
        if (extension.front() != u'.')
            out += u'.';
        out += extension;
    }
    return out;
}

// An absolute second path replaces the base. Otherwise the two are joined and normalized: "/a/b"
// and "../c" give "/a/c".
std::u16string PathUtils::CombinePaths(std::u16string_view base, std::u16string_view relative)
{
    if (!relative.empty() && relative.front() == u'/')
        return ToNormalizedPath(relative);
    return ToNormalizedPath(AddTrailingSlash(base) + std::u16string(relative));
}

// Works on the text alone and does not resolve symbolic links. "a/./b/../c" becomes "a/c", and an
// empty path stays empty.
std::u16string PathUtils::ToNormalizedPath(std::u16string_view path)
{
    if (path.empty())
        return {};
    const bool absolute = path.front() == u'/';
    std::vector<std::u16string_view> kept;
    for (std::u16string_view step : Steps(path)) {
        if (step == u".")
            continue;
        if (step == u"..") {
            // A leading ".." of a relative path has nothing to cancel and is kept, as in
            // "../../a"; above the root it is dropped, so "/../a" becomes "/a".
            if (!kept.empty() && kept.back() != u"..")
                kept.pop_back();
            else if (!absolute)
                kept.push_back(step);
            continue;
        }
        kept.push_back(step);
    }
    std::u16string out = absolute ? u"/" : u"";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            out += u'/';
        out += kept[i];
    }
    // The original's last step is consulted because dots vanish from the kept steps. "a/b/.."
    // names a folder, so it becomes "a/" with a slash.
    const std::u16string_view last = Steps(path).empty() ? std::u16string_view() : Steps(path).back();
    if (!kept.empty() && (EndsWithSeparator(path) || last == u"." || last == u".."))
        out += u'/';
    // Reached when a relative path cancels itself out, as "a/.." does.
    if (out.empty())
        out = u".";
    return out;
}

// Answers the way from the folder of BASE to the folder of PATH; both must be absolute. From
// folder "/a/b" to "/a/c" one step is shared, one ".." leaves "b", and the result is "../c".
bool PathUtils::ArePathsRelative(std::u16string_view base, std::u16string_view path, std::u16string& relativeFolder)
{
    relativeFolder.clear();
    if (base.empty() || path.empty() || base.front() != u'/' || path.front() != u'/')
        return false;
    // The steps below are views, so both normalized strings need names that keep them alive.
    const std::u16string from = ToNormalizedPath(GetDirectoryPart(ToNormalizedPath(base)));
    const std::u16string to = ToNormalizedPath(GetDirectoryPart(ToNormalizedPath(path)));
    const std::vector<std::u16string_view> a = Steps(from);
    const std::vector<std::u16string_view> b = Steps(to);
    std::size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common])
        ++common;
    std::u16string out;
    for (std::size_t i = common; i < a.size(); ++i)
        out += out.empty() ? u".." : u"/..";
    for (std::size_t i = common; i < b.size(); ++i) {
        if (!out.empty())
            out += u'/';
        out += b[i];
    }
    relativeFolder = out.empty() ? u"." : out;
    return true;
}

// A free path comes back unchanged; otherwise _1, _2 and so on are tried. A trailing slash marks a
// folder, whose name is not split at an extension and whose slash is put back.
std::u16string PathUtils::MakeUniqueFilename(std::u16string_view path)
{
    if (!ExistsOnDisk(path))
        return std::u16string(path);
    const bool folder = EndsWithSeparator(path);
    const std::u16string trimmed = RemoveTrailingSlash(path);
    const std::u16string directory = GetDirectoryPart(trimmed);
    const std::u16string title = folder ? GetFullFilePart(trimmed) : GetFilePart(trimmed);
    const std::u16string extension = folder ? std::u16string() : GetExtensionPart(trimmed);
    for (std::uint32_t i = 1;; ++i) {
        // The parts are joined as they are, so the separator and the extension's dot have to come
        // from GetDirectoryPart and GetExtensionPart.
        std::u16string candidate = directory + title + u"_" + brellcore::text::NumberToString(i) + extension;
        if (folder)
            candidate += u'/';
        if (!ExistsOnDisk(candidate))
            return candidate;
    }
}

// Judged by the text after normalization: "/a" and "/a/b/.." pass, "/" and "/a/b" do not.
bool PathUtils::IsTopLevelFolder(std::u16string_view path)
{
    const std::u16string normal = ToNormalizedPath(path);
    return !normal.empty() && normal.front() == u'/' && Steps(normal).size() == 1;
}

}  // namespace Tolvar
