#include "testhost/HostMedia.h"

#include <dlfcn.h>

#include <mutex>

#include "testhost/PluginLibrary.h"

namespace VexiloHost {
namespace {

constexpr const char* kLibrary = "libvexilo_hostmedia.so";

}  // namespace

const HostMedia* LoadHostMedia(std::string& error)
{
    static std::once_flag once;
    static const HostMedia* media = nullptr;
    static std::string failure;
    std::call_once(once, [] {
        // Beside the program, else where the program's run path leads (programs
        // built into other folders of the build).
        const std::string path = PluginLibrary::BesideExecutable(kLibrary);
        void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library)
            library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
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
