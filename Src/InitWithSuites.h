#pragma once
#include <cstdint>

#include "hostsdk/StandardParameters.h"

namespace Vexilo {

// Selector 0: loads MXF dictionary 0, installs the host's basic-suite accessor
// in the suite cache and the MXF helper layer, fills the importer-information
// record and answers 400. Answers 13, installing and writing nothing, when the
// dictionary cannot be loaded, when the record is missing or when the
// standard parameters lead to no accessor.
std::int32_t InitWithSuites(void* importerInfo, void* stdParms);

// The host function that hands out the basic-suite accessor, reached through
// the standard parameters (suites record, utility functions); null when a link
// of that chain is missing.
hostsdk::GetBasicSuiteFunction FindBasicSuiteGetter(const void* stdParms);

}  // namespace Vexilo
