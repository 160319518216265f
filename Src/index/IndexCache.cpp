#include "index/IndexTable.h"

// The sidecar cache of gathered index segments. Until the cache is written, the
// table always gathers from the file: there are no identifiers to name a cache
// file by, nothing is loaded and nothing is saved.

namespace Vexilo {

bool IndexTable::GetCacheIdentifiers(std::string& identifierA, std::string& identifierB)
{
    identifierA.clear();
    identifierB.clear();
    return false;
}

bool IndexTable::LoadIndexCache(const std::string&, const std::string&) { return false; }

void IndexTable::SaveIndexCache(const std::string&, const std::string&) {}

}  // namespace Vexilo
