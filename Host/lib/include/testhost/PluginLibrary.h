#pragma once
#include <cstdint>
#include <string>

#include "hostsdk/ImportEntry.h"

namespace VexiloHost {

// The plug-in loaded as a dynamic library: loading runs its attach code,
// unloading its static destruction. Loading also points the directory registry
// at the plug-in's folder, so "dictionaries" is found beside the plug-in unless
// the host registered another folder under that name.
class PluginLibrary {
public:
    // Throws std::runtime_error with the loader's message when the library
    // cannot be loaded or lacks the import entry.
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    std::int32_t Call(std::int32_t selector, void* stdParms, std::intptr_t param1, std::intptr_t param2) const;
    bool Loaded() const { return mHandle != nullptr; }
    void Unload();

    const std::string& Path() const { return mPath; }
    std::string Folder() const;

    // The path of a file beside the running executable.
    static std::string BesideExecutable(const std::string& fileName);

private:
    std::string mPath;
    void* mHandle = nullptr;
    hostsdk::ImportEntryFunction mEntry = nullptr;
};

}  // namespace VexiloHost
