#pragma once
#include <cstdint>

namespace hostsdk {

// The plug-in's only export: selector, standard-parameters record and two
// selector-specific records (pointer-sized); answers a result code.
using ImportEntryFunction = std::int32_t (*)(std::int32_t selector, void* stdParms, std::intptr_t param1,
                                             std::intptr_t param2);
constexpr const char* kImportEntryName = "xImportEntry";

}  // namespace hostsdk
