#pragma once
#include <string>
#include <vector>

#include "brellcore/Export.h"

namespace brellcore {
namespace debug {

// What the person at the assertion dialog chose.
enum class AssertAnswer { kContinue, kSuppress, kBreak };

// A failed internal check. There is no dialog here: the assertion is written to
// standard error and recorded, and the host's chosen answer (kContinue unless
// set) applies. suppressed is the call site's flag: while it is set nothing is
// shown; kSuppress sets it. Answers true when the caller should break into a
// debugger, which only happens for kBreak with a debugger attached.
BRELLCORE_API bool BreakAfterAssertDialog(const char* expression, const std::string& message, const char* file,
                                          int line, const char* function, bool& suppressed);

// Whether a debugger is tracing this process.
BRELLCORE_API bool IsDebuggerAttached();

// Host and test side.
struct AssertRecord {
    std::string mExpression;
    std::string mMessage;
    std::string mFunction;
};
BRELLCORE_API void SetAssertAnswer(AssertAnswer answer);
BRELLCORE_API std::vector<AssertRecord> ShownAsserts();
BRELLCORE_API void ClearShownAsserts();

}  // namespace debug
}  // namespace brellcore
