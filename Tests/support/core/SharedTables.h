#pragma once
#include <filesystem>

namespace VexiloTest {

// Drops what the plug-in's path-keyed tables learnt about PATH (its file status
// with any growing-file monitor, header metadata, partition scanner and index
// table), so that the next open of the path starts as the first one in a fresh
// process does. The tables keep every path for the life of the process; a case
// that changes the shared state of a path it shares with other cases calls this
// before it opens the path.
void ForgetSharedTables(const std::filesystem::path& path);

}  // namespace VexiloTest
