#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "Tolvar/Export.h"

namespace Tolvar {

// Folders of the host's file layer. Listings are sorted by path so that every
// run sees the same order.
class TOLVAR_API Directory {
public:
    static bool IsDirectory(std::u16string_view path);
    // Makes the folder; with recursive also its missing parents. True when it
    // exists afterwards.
    static bool CreateOnDisk(std::u16string_view path, bool recursive);
    // Files in folder whose extension (".mxf") matches without regard to case,
    // as the host's file systems treat names; an empty extension matches every
    // file. With recursive, sub-folders are searched too.
    static std::vector<std::u16string> GetContainedFilePaths(std::u16string_view folder, std::u16string_view extension,
                                                             bool recursive);
    // Files and folders directly inside folder (folders without trailing separator).
    static std::vector<std::u16string> GetContainedFileAndDirectoryPaths(std::u16string_view folder);
};

}  // namespace Tolvar
