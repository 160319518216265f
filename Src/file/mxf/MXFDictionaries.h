#pragma once
#include <memory>

#include "MXF/SDK/MetaMetadata/Dictionary.h"

namespace MXFUtils {

using DictionaryPtr = std::shared_ptr<MXF::SDK::MetaMetadata::Dictionary>;

// The process-wide dictionary of a kind (0 standard, 1 AS-11, 2 IRT), loaded
// from its file in the host's "dictionaries" folder on the first request and
// shared afterwards. A loader exception reaches the caller and leaves the slot
// empty, so the next request tries again. Throws std::invalid_argument for an
// unknown kind and an IOError when the host names no dictionaries folder.
DictionaryPtr GetDictionary(int kind);

// Empties the three slots; a dictionary lives on while a reader still holds it.
void ReleaseDictionaries();

}  // namespace MXFUtils
