#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brellcore/Export.h"

namespace brellcore {
namespace filesupport {

// Whole-file helpers over host paths (UTF-16).
class BRELLCORE_API File {
public:
    // True for an existing regular file (a folder is not a file).
    static bool Exists(std::u16string_view path);
    // The file name without folder and extension ("/a/CLIP0001.MXF" gives "CLIP0001").
    static std::u16string GetTitle(std::u16string_view path);
    // Size in bytes, or -1 when the file cannot be examined.
    static std::int64_t GetSize(std::u16string_view path);
    static bool ReadAll(std::u16string_view path, std::vector<std::uint8_t>& out);
    // Replaces the file's content; false when it cannot be written completely.
    static bool WriteAll(std::u16string_view path, const void* data, std::size_t size);
    static bool Delete(std::u16string_view path);
};

// Folder helpers over host paths.
class BRELLCORE_API Dir {
public:
    static bool Exists(std::u16string_view path);
    // Makes the folder and any missing parents; true when it exists afterwards.
    static bool Create(std::u16string_view path);
    // Full paths of the regular files (or folders) directly inside, sorted.
    static std::vector<std::u16string> ListFiles(std::u16string_view path);
    static std::vector<std::u16string> ListFolders(std::u16string_view path);
};

}  // namespace filesupport
}  // namespace brellcore
