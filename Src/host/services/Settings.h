#pragma once
#include <cstdint>

#include "brellcore/debug/DebugDatabase.h"

namespace Vexilo {

// Typed readers of the host's debug database. Nothing is cached: every call
// reads the entry, and an absent key gives the default.

// True exactly when the entry's text is "true" (case-sensitive, whole text).
bool GetDebugFlag(brellcore::debug::DebugDatabase& database, const char* key, bool defaultValue);
// The entry parsed in base 10 as strtol does; no digits give 0. Values beyond
// the 32-bit range are clamped to it.
std::int32_t GetDebugInt(const char* key, std::int32_t defaultValue);
// The entry parsed as strtod does, narrowed to single precision; no number gives
// 0, and a value beyond the float range becomes an infinity of its sign.
float GetDebugFloat(brellcore::debug::DebugDatabase& database, const char* key, float defaultValue);

// The "CaptioningSmartRender" setting (default false).
bool IsCaptioningSmartRenderEnabled();

}  // namespace Vexilo
