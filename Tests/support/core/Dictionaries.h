#pragma once

namespace VexiloTest {

// Points the foundation library's "dictionaries" folder at the build's, for
// code that opens MXF files without the host's initialisation.
void RegisterBuildDictionaries();
void UnregisterDictionaries();

}  // namespace VexiloTest
