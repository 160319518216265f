/*
 * Answers folder questions through std::filesystem, turning host paths to native ones on the way
 * in and back on the way out. File system errors go into error codes, so a folder that cannot be
 * read yields an empty or shorter list. Both listings are sorted at the end because directory
 * iteration has no set order.
 */
#include "Tolvar/Directory.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "brellcore/filesupport/PathText.h"
#include "brellcore/text/FoldCase.h"

namespace Tolvar {
namespace {

namespace fs = std::filesystem;
using brellcore::filesupport::FromNativePath;
using brellcore::filesupport::ToNativePath;

// Appends matching files to out, calling itself for sub-folders. The extension must come already
// folded and with its dot, since only the file's side is folded here.
void Collect(const fs::path& folder, const std::u16string& foldedExtension, bool recursive,
             std::vector<std::u16string>& out)
{
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        // Links to folders are not followed, so a loop of links cannot trap the walk.
        if (recursive && it->is_directory(typeError) && !it->is_symlink(typeError)) {
            Collect(it->path(), foldedExtension, recursive, out);
            continue;
        }
        // Drops folders, including linked ones that were not entered above; a link to a regular
        // file passes, because this test follows links.
        if (!it->is_regular_file(typeError))
            continue;
        const std::u16string path = FromNativePath(it->path().string());
        if (foldedExtension.empty() ||
            brellcore::text::FoldCase(brellcore::filesupport::GetExtensionPart(path)) == foldedExtension)
            out.push_back(path);
    }
}

}  // namespace

bool Directory::IsDirectory(std::u16string_view path)
{
    std::error_code error;
    return !path.empty() && fs::is_directory(fs::path(ToNativePath(path)), error);
}

bool Directory::CreateOnDisk(std::u16string_view path, bool recursive)
{
    if (path.empty())
        return false;
    std::error_code error;
    const fs::path native(ToNativePath(path));
    if (recursive)
        fs::create_directories(native, error);
    else
        fs::create_directory(native, error);
    // The create calls also answer false for a folder that was already there, so the disk is asked
    // instead.
    return IsDirectory(path);
}

std::vector<std::u16string> Directory::GetContainedFilePaths(std::u16string_view folder, std::u16string_view extension,
                                                             bool recursive)
{
    std::vector<std::u16string> paths;
    if (folder.empty())
        return paths;
    std::u16string wanted(extension);
    // Accepts "mxf" as well as ".mxf", because the extension it is compared with carries the dot.
    if (!wanted.empty() && wanted.front() != u'.')
        wanted.insert(wanted.begin(), u'.');
    Collect(fs::path(ToNativePath(folder)), brellcore::text::FoldCase(wanted), recursive, paths);
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::u16string> Directory::GetContainedFileAndDirectoryPaths(std::u16string_view folder)
{
    std::vector<std::u16string> paths;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(ToNativePath(folder)), error), end; !error && it != end;
         it.increment(error))
        paths.push_back(FromNativePath(it->path().string()));
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace Tolvar
