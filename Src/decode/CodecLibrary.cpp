#include "decode/CodecLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>

#include "host/services/TraceLine.h"

namespace Vexilo {
namespace {

std::atomic<CodecLibrary*> sLibrary{nullptr};
std::once_flag sLoadOnce;

// The folder of the object this code is linked into: the plug-in, or a test
// program that links the core.
std::string OwnFolder()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || !info.dli_fname)
        return {};
    const std::string path(info.dli_fname);
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

void Load()
{
    const std::string path = OwnFolder() + "/" + kCodecModuleName;
    // The module stays loaded for the rest of the process: decoders made from it
    // may outlive any one importer.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* error = ::dlerror();
        VEXILO_TRACE(kTraceVexilo, 1) << "The codec library could not be loaded: " << (error ? error : path.c_str())
                                      << TraceEnd;
        return;
    }
    auto entry = reinterpret_cast<CodecModuleEntry>(::dlsym(module, kCodecModuleEntry));
    CodecLibrary* library = entry ? entry() : nullptr;
    if (!library) {
        VEXILO_TRACE(kTraceVexilo, 1) << "The codec library " << path << " offers no codecs" << TraceEnd;
        return;
    }
    sLibrary.store(library, std::memory_order_release);
}

}  // namespace

CodecLibrary* GetCodecLibrary()
{
    if (CodecLibrary* library = sLibrary.load(std::memory_order_acquire))
        return library;
    std::call_once(sLoadOnce, Load);
    return sLibrary.load(std::memory_order_acquire);
}

CodecLibrary* LoadedCodecLibrary() { return sLibrary.load(std::memory_order_acquire); }

}  // namespace Vexilo
