#pragma once
#include <string>
#include <string_view>

#include "brellcore/Export.h"

namespace brellcore {
namespace filesupport {

// Splitting of host paths (UTF-16, '/' as separator) as text, without looking
// at the disk. For "/a/b/clip.part.mxf": folder "/a/b/", name "clip.part.mxf",
// title "clip.part", extension ".mxf". A name that starts with its only dot
// (".hidden") has no extension.
BRELLCORE_API std::u16string GetFolderPart(std::u16string_view path);  // with trailing '/', or empty
BRELLCORE_API std::u16string GetNamePart(std::u16string_view path);
BRELLCORE_API std::u16string GetTitlePart(std::u16string_view path);
BRELLCORE_API std::u16string GetExtensionPart(std::u16string_view path);  // with its dot, or empty

// The path as the operating system takes it (UTF-8 bytes) and back.
BRELLCORE_API std::string ToNativePath(std::u16string_view path);
BRELLCORE_API std::u16string FromNativePath(std::string_view path);

}  // namespace filesupport
}  // namespace brellcore
