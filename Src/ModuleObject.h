#pragma once
#include "Tolvar/Module.h"
#include "Tolvar/ObjectPtr.h"

namespace Vexilo {

using ModulePtr = Tolvar::ObjectPtr<Tolvar::Module, Tolvar::AtomicValue>;

// The foundation library's object for this loaded library: made when the
// library is attached to the process, released when it is unloaded.
ModulePtr& ModuleObject();
void AttachModule(void* instance);
void ReleaseModuleObject();

}  // namespace Vexilo
