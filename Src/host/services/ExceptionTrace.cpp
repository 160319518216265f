/*
 * Writes caught exceptions as trace lines, asking the caller's site first so that the message text
 * is fetched and the line built only when that site is enabled.
 */
#include "host/services/ExceptionTrace.h"

namespace Vexilo {

void TraceCaughtException(TraceSite& site, const char* operation, const std::exception& error, std::string_view detail)
{
    if (site.Enabled())
        TraceLine(site) << "Vexilo caught the following exception during " << operation << "(): " << error.what()
                        << detail << TraceEnd;
}

void TraceUnknownException(TraceSite& site, const char* operation)
{
    if (site.Enabled())
        TraceLine(site) << "Vexilo caught an unknown exception during " << operation << "()" << TraceEnd;
}

}  // namespace Vexilo
