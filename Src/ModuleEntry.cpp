#include <dlfcn.h>

#include <cstdint>

#include "ModuleObject.h"
#include "Vexilo.h"

namespace {

// The address at which this library is loaded stands for its instance handle.
void* LibraryInstance()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&LibraryInstance), &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

__attribute__((constructor)) void OnProcessAttach() { Vexilo::AttachModule(LibraryInstance()); }

__attribute__((destructor)) void OnUnload() { Vexilo::ReleaseModuleObject(); }

}  // namespace

// The library's only export: every host request enters here.
extern "C" __attribute__((visibility("default"))) std::int32_t xImportEntry(std::int32_t selector, void* stdParms,
                                                                            std::intptr_t param1, std::intptr_t param2)
{
    return SelvImportModule<Vexilo::Vexilo>::Dispatch(&Vexilo::ModuleObject(), selector, stdParms, param1, param2);
}
