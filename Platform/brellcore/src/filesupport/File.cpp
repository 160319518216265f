/*
 * Offers file and folder operations on UTF-16 paths, which Native converts before each call into
 * the standard library. Failures the file system reports come back as false, -1 or a shortened
 * list, since the calls use error codes rather than throwing.
 */
#include "brellcore/filesupport/File.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "brellcore/filesupport/PathText.h"

namespace brellcore {
namespace filesupport {
namespace {

namespace fs = std::filesystem;

fs::path Native(std::u16string_view path) { return fs::path(ToNativePath(path)); }

std::vector<std::u16string> List(std::u16string_view folder, bool wantFolders)
{
    std::vector<std::u16string> paths;
    std::error_code error;
    // An error on opening gives an empty list; one while stepping ends the loop and keeps the
    // paths found so far.
    for (fs::directory_iterator it(Native(folder), error), end; !error && it != end; it.increment(error)) {
        // Kept apart from the loop's error so that one unreadable entry is skipped without ending
        // the listing. Both tests follow symbolic links.
        std::error_code typeError;
        const bool isFolder = it->is_directory(typeError);
        const bool isFile = it->is_regular_file(typeError);
        if (wantFolders ? isFolder : isFile)
            paths.push_back(FromNativePath(it->path().string()));
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

bool File::Exists(std::u16string_view path)
{
    std::error_code error;
    return !path.empty() && fs::is_regular_file(Native(path), error);
}

std::u16string File::GetTitle(std::u16string_view path) { return GetTitlePart(path); }

std::int64_t File::GetSize(std::u16string_view path)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(Native(path), error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

bool File::ReadAll(std::u16string_view path, std::vector<std::uint8_t>& out)
{
    // Cleared first so that a failed open does not leave the caller's old bytes in place.
    out.clear();
    std::ifstream in(Native(path), std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool File::WriteAll(std::u16string_view path, const void* data, std::size_t size)
{
    std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so a full disk may show only now; the result has to be checked
    // after it.
    out.close();
    return !out.fail();
}

bool File::Delete(std::u16string_view path)
{
    std::error_code error;
    // A path that does not exist is no error to remove, but it answers false.
    return fs::remove(Native(path), error) && !error;
}

bool Dir::Exists(std::u16string_view path)
{
    std::error_code error;
    return !path.empty() && fs::is_directory(Native(path), error);
}

bool Dir::Create(std::u16string_view path)
{
    std::error_code error;
    fs::create_directories(Native(path), error);
    // create_directories also answers false when the folder was already there, so success is
    // judged by whether the folder exists now.
    return Exists(path);
}

std::vector<std::u16string> Dir::ListFiles(std::u16string_view path) { return List(path, false); }

std::vector<std::u16string> Dir::ListFolders(std::u16string_view path) { return List(path, true); }

}  // namespace filesupport
}  // namespace brellcore
