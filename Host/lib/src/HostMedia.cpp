#include "testhost/HostMedia.h"

#include <dlfcn.h>

#include <mutex>

#include "testhost/PluginLibrary.h"

namespace VexiloHost {

const HostMedia* LoadHostMedia(std::string& error)
{
    static std::once_flag once;
    static const HostMedia* media = nullptr;
    static std::string failure;
    std::call_once(once, [] {
        const std::string path = PluginLibrary::BesideExecutable("libvexilo_hostmedia.so");
        void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* reason = ::dlerror();
            failure = "cannot load " + path + ": " + (reason ? reason : "unknown error");
            return;
        }
        // Stays loaded for the process: its functions are handed out.
        const auto entry = reinterpret_cast<const HostMedia* (*)()>(::dlsym(library, "VexiloHostMedia"));
        media = entry ? entry() : nullptr;
        if (!media)
            failure = path + " has no VexiloHostMedia";
    });
    if (!media)
        error = failure;
    return media;
}

}  // namespace VexiloHost
