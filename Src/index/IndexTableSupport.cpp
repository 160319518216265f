#include "index/IndexTableSupport.h"

#include <mutex>

#include "brellcore/debug/AssertDialog.h"
#include "brellcore/debug/DebugDatabase.h"
#include "host/SettingKeys.h"
#include "host/Settings.h"
#include "host/TraceLine.h"

namespace Vexilo {
namespace IndexTableSupport {

namespace {

// Each dialog's "suppress" answer holds for the whole process.
std::mutex sAssertMutex;
bool sSuppressed[2] = {false, false};

// Essence element keys: 06 0e 2b 34 01 02 01 01 0d 01 03 01, the version byte
// (7) left free, then item type, element count, element type, element number.
bool IsEssenceElementPrefix(const MXF::SDK::Types::UniversalLabel& key)
{
    static const std::uint8_t kPrefix[12] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x01, 0x0d, 0x01, 0x03, 0x01};
    for (int i = 0; i < 12; ++i) {
        if (i != 7 && key[i] != kPrefix[i])
            return false;
    }
    return true;
}

}  // namespace

void ShowAssertion(AssertSite site, const char* expression, const std::string& message, const char* file, int line,
                   const char* function)
{
    std::lock_guard<std::mutex> lock(sAssertMutex);
    brellcore::debug::BreakAfterAssertDialog(expression, message, file, line, function,
                                             sSuppressed[static_cast<int>(site)]);
}

void TraceCaughtException(const char* operation, const char* text)
{
    VEXILO_TRACE(kTraceVexilo, 5) << "Vexilo caught the following exception during " << operation << "(): " << text
                                  << TraceEnd;
}

bool IsPictureElementKey(const MXF::SDK::Types::UniversalLabel& key, std::uint32_t)
{
    return IsEssenceElementPrefix(key) && (key[12] == 0x05 || key[12] == 0x15 || key[12] == 0x18);
}

bool IsSoundElementKey(const MXF::SDK::Types::UniversalLabel& key, std::uint32_t elementNumber)
{
    return IsEssenceElementPrefix(key) && key[12] == 0x16 && key[15] == elementNumber;
}

bool IsFullTableDumpWanted()
{
    return GetDebugFlag(brellcore::debug::DebugDatabase::Instance(), kSettingDumpFullTable, false);
}

}  // namespace IndexTableSupport
}  // namespace Vexilo
