/*
 * Loads a plug-in as a shared library, finds its entry function and forwards calls to it until it
 * is unloaded. Construction either yields a callable plug-in or throws, and a successful load also
 * makes the plug-in's folder the default base of the process-wide DirectoryRegistry.
 */
#include "testhost/PluginLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <stdexcept>

#include "Tolvar/DirectoryRegistry.h"
#include "brellcore/text/Unicode.h"

namespace VexiloHost {

PluginLibrary::PluginLibrary(const std::string& path)
    // A bare file name means the file in the current folder, not a search of
    // the loader's library path.
    : mPath(path.find('/') == std::string::npos ? "./" + path : path)
{
    // RTLD_NOW resolves all functions here, so a missing symbol fails the load instead of a later
    // call. RTLD_LOCAL keeps the plug-in's symbols out of libraries loaded afterwards.
    mHandle = ::dlopen(mPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!mHandle) {
        const char* error = ::dlerror();
        throw std::runtime_error("cannot load the plug-in " + path + ": " + (error ? error : "unknown error"));
    }
    mEntry = reinterpret_cast<hostsdk::ImportEntryFunction>(::dlsym(mHandle, hostsdk::kImportEntryName));
    // A constructor that throws gets no destructor call, so the library has to be closed here by
    // hand.
    if (!mEntry) {
        ::dlclose(mHandle);
        mHandle = nullptr;
        throw std::runtime_error("the plug-in " + path + " has no " + hostsdk::kImportEntryName);
    }
    Tolvar::DirectoryRegistry::SetDefaultBase(brellcore::text::UTF8to16(Folder()));
}

PluginLibrary::~PluginLibrary() { Unload(); }

std::int32_t PluginLibrary::Call(std::int32_t selector, void* stdParms, std::intptr_t param1,
                                 std::intptr_t param2) const
{
    if (!mEntry)
        throw std::logic_error("the plug-in is not loaded");
    return mEntry(selector, stdParms, param1, param2);
}

// Clearing both pointers makes a second call, or the destructor after an explicit unload, do
// nothing, and makes Call throw instead of jumping into unmapped code.
void PluginLibrary::Unload()
{
    if (mHandle)
        ::dlclose(mHandle);
    mHandle = nullptr;
    mEntry = nullptr;
}

std::string PluginLibrary::Folder() const
{
    // The constructor guarantees a slash in mPath. "./a.so" gives ".", and "/a.so" gives "/"
    // because cutting at position 0 would leave an empty string.
    const std::size_t slash = mPath.find_last_of('/');
    return slash == 0 ? std::string("/") : mPath.substr(0, slash);
}

std::string PluginLibrary::BesideExecutable(const std::string& fileName)
{
    char self[PATH_MAX];
    // readlink adds no NUL, so the string below is built from the returned length. On failure the
    // bare name is returned, which the constructor reads as a file in the current folder.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return fileName;
    std::string path(self, static_cast<std::size_t>(length));
    const std::size_t slash = path.find_last_of('/');
    return path.substr(0, slash + 1) + fileName;
}

}  // namespace VexiloHost
