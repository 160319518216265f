#pragma once
#include <exception>

#include "MXF/SDK/Exceptions/Exceptions.h"
#include "host/services/TraceLine.h"

namespace Vexilo {

// The traces of a catch site: "Vexilo caught the following exception during
// OPERATION(): " with the exception's text (the MXF library's wide message as
// UTF-8, or what() of a standard exception), or "Vexilo caught an unknown
// exception during OPERATION()". Each catch site passes its own trace site.
void TraceCaughtException(TraceSite& site, const char* operation, const MXF::SDK::Exceptions::BaseException& error);
void TraceCaughtException(TraceSite& site, const char* operation, const std::exception& error);
void TraceUnknownException(TraceSite& site, const char* operation);

}  // namespace Vexilo
