#pragma once

namespace Vexilo {

// Test seam: the places of the importer where tests make a handler fail with an
// exception of their choice, to exercise what the dispatcher does with escaping
// exceptions. Only code that links the core can install a fault; the plug-in
// library exports nothing that reaches it, so it never fails here.
enum class HandlerFaultPoint {
    kConstruct,  // constructing the importer object
    kGetInfo,    // the file-information handler (selector 37)
    kOpenFile,   // the open handler (selector 39)
    kGetSourceVideo,  // the synchronous frame handler (selector 47)
};

using HandlerFault = void (*)(HandlerFaultPoint point);

void SetHandlerFaultForTesting(HandlerFault fault);
// Calls the installed fault, if any.
void RaiseHandlerFault(HandlerFaultPoint point);

}  // namespace Vexilo
