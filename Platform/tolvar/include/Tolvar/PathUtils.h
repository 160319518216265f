#pragma once
#include <string>
#include <string_view>

#include "Tolvar/Export.h"

namespace Tolvar {

// Path texts of the host (UTF-16). Paths use '/' and have no drive part. For
// "/a/b/clip.mxf": directory "/a/b/", file part "clip", full file part
// "clip.mxf", extension ".mxf". For a folder path with a trailing separator,
// "/a/b/", the file part is the last folder name, "b", and the full file part
// is empty. None of these look at the disk except ExistsOnDisk and
// MakeUniqueFilename. Names are compared exactly, case included.
class TOLVAR_API PathUtils {
public:
    static std::u16string GetPathSeparator() { return u"/"; }

    static bool ExistsOnDisk(std::u16string_view path);
    static std::u16string GetDrivePart(std::u16string_view path);  // always empty here
    static std::u16string GetDirectoryPart(std::u16string_view path);
    static std::u16string GetFullDirectoryPart(std::u16string_view path);  // drive + directory
    static std::u16string GetFilePart(std::u16string_view path);
    static std::u16string GetFullFilePart(std::u16string_view path);
    static std::u16string GetExtensionPart(std::u16string_view path);

    static std::u16string AddTrailingSlash(std::u16string_view path);  // empty stays empty
    static std::u16string RemoveTrailingSlash(std::u16string_view path);  // "/" stays "/"
    // drive + directory (with a separator added) + name + extension (a '.' added
    // when it has none).
    static std::u16string MakeFullPath(std::u16string_view drive, std::u16string_view directory,
                                       std::u16string_view name, std::u16string_view extension);
    // relative resolved against base ("./CLIP/", "../AUDIO/"); an absolute
    // relative path stands on its own. The result is normalised.
    static std::u16string CombinePaths(std::u16string_view base, std::u16string_view relative);
    // Repeated separators and "." steps removed and ".." steps resolved as text;
    // ".." above the root is dropped. A trailing separator is kept.
    static std::u16string ToNormalizedPath(std::u16string_view path);
    // The folder of path relative to the folder of base ("." for the same folder,
    // "../AUDIO" for a sibling), without trailing separator. False when either
    // path is not absolute.
    static bool ArePathsRelative(std::u16string_view base, std::u16string_view path, std::u16string& relativeFolder);
    // path when nothing exists there, else the first of "title_1.ext", "title_2.ext"...
    // (for a folder path "name_1", ...) that does not exist.
    static std::u16string MakeUniqueFilename(std::u16string_view path);
    // Whether path names a folder directly below the root, like "/Volumes".
    static bool IsTopLevelFolder(std::u16string_view path);
};

}  // namespace Tolvar
