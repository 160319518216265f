#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

#include "support/OpenFiles.h"

namespace VexiloTest {

// The path as the plug-in takes it.
std::u16string Utf16Path(const std::filesystem::path& path);

// Points the foundation library's "dictionaries" folder at the build's, for
// code that opens MXF files without the host's initialisation.
void RegisterBuildDictionaries();
void UnregisterDictionaries();

// Writes COUNT bytes of the file at SOURCE into TARGET (all of it when COUNT
// exceeds its size).
void CopyPrefix(const std::filesystem::path& source, const std::filesystem::path& target, std::size_t count);

}  // namespace VexiloTest
