#pragma once
#include "MXF/SDK/MetaMetadata/Dictionary.h"
#include "MXF/SDK/Templates/SharedPtr.h"

namespace MXFUtils {

// The MXF library's own shared pointer, so that readers and partition
// dictionaries can hold the dictionary for as long as they need it.
using DictionaryPtr = MXF::SDK::Templates::SharedPtr<MXF::SDK::MetaMetadata::Dictionary, MXF::SDK::Templates::LockedCounter>;

// The process-wide dictionary of a kind (0 standard, 1 AS-11, 2 IRT), loaded
// from its file in the host's "dictionaries" folder on the first request and
// shared afterwards. A loader exception reaches the caller and leaves the slot
// empty, so the next request tries again. Throws std::invalid_argument for an
// unknown kind and an IOError when the host names no dictionaries folder.
DictionaryPtr GetDictionary(int kind);

// Empties the three slots; a dictionary lives on while a reader still holds it.
void ReleaseDictionaries();

}  // namespace MXFUtils
