#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "brellcore/Export.h"

namespace brellcore {
namespace debug {

// Hands one finished trace line to the current sink (standard error by default).
BRELLCORE_API void Trace(const std::string& text);
// Whether lines of this category at this level are wanted.
BRELLCORE_API bool TraceEnabled(const char* category, int level, bool defaultIfUnknown);
// Moves whenever the trace settings change, so callers may cache TraceEnabled.
BRELLCORE_API std::uint32_t TraceChangeCount();

// Host-side control.
// Enables CATEGORY for levels 1..maxLevel (maxLevel 0 disables it).
BRELLCORE_API void SetTraceLevel(const std::string& category, int maxLevel);
// Forgets every category setting.
BRELLCORE_API void ResetTraceLevels();
// Replaces the sink; an empty function restores standard error.
BRELLCORE_API void SetTraceSink(std::function<void(const std::string&)> sink);

}  // namespace debug
}  // namespace brellcore
