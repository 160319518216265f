#pragma once
#include <exception>
#include <string_view>

#include "host/services/TraceLine.h"

namespace Vexilo {

// The one trace of a caught exception: "Vexilo caught the following exception
// during OPERATION(): " with the exception's text (what(): UTF-8, which the MXF
// library's exceptions give too) and DETAIL after it, or "Vexilo caught an
// unknown exception during OPERATION()". Each catch site passes its own trace
// site. A catch that deliberately drops an exception names none and says why.
void TraceCaughtException(TraceSite& site, const char* operation, const std::exception& error,
                          std::string_view detail = {});
void TraceUnknownException(TraceSite& site, const char* operation);

}  // namespace Vexilo
