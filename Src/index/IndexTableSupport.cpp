/*
 * Shows assertion dialogs one at a time, with a suppress flag per site, and reads the debug
 * setting that asks for full table dumps.
 */
#include "index/IndexTableSupport.h"

#include <mutex>

#include "brellcore/debug/AssertDialog.h"
#include "brellcore/debug/DebugDatabase.h"
#include "host/services/SettingKeys.h"
#include "host/services/Settings.h"
#include "host/services/TraceLine.h"

namespace Vexilo {
namespace IndexTableSupport {

namespace {

// Each dialog's "suppress" answer holds for the whole process.
std::mutex sAssertMutex;
// Indexed by the AssertSite value, so a new enumerator needs another element here.
bool sSuppressed[2] = {false, false};

}  // namespace

void ShowAssertion(AssertSite site, const char* expression, const std::string& message, const char* file, int line,
                   const char* function)
{
    // Held across the dialog call, because the call receives the shared flag itself.
    std::lock_guard<std::mutex> lock(sAssertMutex);
    brellcore::debug::BreakAfterAssertDialog(expression, message, file, line, function,
                                             sSuppressed[static_cast<int>(site)]);
}

bool IsFullTableDumpWanted()
{
    return GetDebugFlag(brellcore::debug::DebugDatabase::Instance(), kSettingDumpFullTable, false);
}

}  // namespace IndexTableSupport
}  // namespace Vexilo
