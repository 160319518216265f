#include "ModuleObject.h"

namespace Vexilo {
namespace {
// Constant-initialised and trivially destructible, so it is valid from the
// first constructor of the library to the last destructor.
ModulePtr sModule;
}  // namespace

ModulePtr& ModuleObject() { return sModule; }

void AttachModule(void* instance)
{
    // Attaching always succeeds; a module object that could not be made only
    // leaves the pointer empty.
    Tolvar::Module::Create(instance, &sModule);
}

void ReleaseModuleObject() { Tolvar::ReleaseModule(sModule); }

}  // namespace Vexilo
