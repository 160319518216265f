#pragma once
#include <cstdint>
#include <string>

#include "brellcore/debug/CodeProfiler.h"

// Pieces the index table's source files share; not for use outside them.
namespace Vexilo {
namespace IndexTableSupport {

// The volume at which the index table's operations profile themselves.
constexpr int kProfilingVolume = 6;

// The profile log of an operation, made once per process on first use.
#define VEXILO_INDEX_PROFILE(name)                                                                         \
    static brellcore::debug::ProfileDataLog* const sProfileLog =                                          \
        brellcore::debug::CodeProfilerManager::Instance().CreateNewProfileDataLog(                        \
            (name), ::Vexilo::IndexTableSupport::kProfilingVolume);                                        \
    brellcore::debug::CodeProfiler profiler(sProfileLog)

// Shows the core library's assertion dialog once per call site until the user
// suppresses it there; SITE names the site's process-wide flag.
enum class AssertSite { kGetIndexEntryForPosition, kLocatePartition };
void ShowAssertion(AssertSite site, const char* expression, const std::string& message, const char* file, int line,
                   const char* function);

// The setting that dumps every gathered table to the trace.
bool IsFullTableDumpWanted();

}  // namespace IndexTableSupport
}  // namespace Vexilo
