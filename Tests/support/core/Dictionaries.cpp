/*
 * Maps the name "dictionaries" to that folder under BinDir(); both functions must pass the same
 * name to match up.
 */
#include "support/core/Dictionaries.h"

#include "Tolvar/DirectoryRegistry.h"
#include "support/Files.h"
#include "support/TestMedia.h"

namespace VexiloTest {

void RegisterBuildDictionaries()
{
    Tolvar::DirectoryRegistry::RegisterDirectory(u"dictionaries", Utf16Path(BinDir() / "dictionaries"));
}

void UnregisterDictionaries() { Tolvar::DirectoryRegistry::UnregisterDirectory(u"dictionaries"); }

}  // namespace VexiloTest
