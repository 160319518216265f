#pragma once
#include <string>

#include "Tolvar/Export.h"

namespace Tolvar {

// Named folders of the host, such as "dictionaries". A name the host did not
// register is looked for beside the plug-in library (set with SetDefaultBase).
class TOLVAR_API DirectoryRegistry {
public:
    // The folder's path (UTF-16), or an empty text when it is not known.
    static std::u16string FindDirectory(const std::u16string& name);
    static void RegisterDirectory(const std::u16string& name, const std::u16string& path);
    static void UnregisterDirectory(const std::u16string& name);
    // Folder in which unregistered names are looked for as sub-folders.
    static void SetDefaultBase(const std::u16string& folder);
};

}  // namespace Tolvar
