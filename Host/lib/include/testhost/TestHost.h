#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "testhost/BasicSuiteHost.h"
#include "testhost/FileManagerSuiteHost.h"
#include "testhost/GuardedRecord.h"
#include "testhost/PluginLibrary.h"
#include "testhost/StandardParameters.h"
#include "testhost/VrastCacheSuiteHost.h"
#include "testhost/VrastCreatorSuiteHost.h"

namespace VexiloHost {

// A host session: the loaded plug-in with its standard parameters, driven
// selector by selector.
class TestHost {
public:
    // The plug-in named by VEXILO_PLUGIN, else vexilo.so beside the executable.
    static std::string DefaultPluginPath();

    explicit TestHost(const std::string& pluginPath = DefaultPluginPath());

    std::int32_t Call(std::int32_t selector, std::intptr_t param1, std::intptr_t param2);
    // Selector 0 with the record given, or with a fresh importer-information record.
    std::int32_t Init(GuardedRecord& importerInfo);
    std::int32_t Init();
    // Selector 1.
    std::int32_t Shutdown();

    PluginLibrary& Plugin() { return *mPlugin; }
    StandardParameters& Params() { return mParams; }
    BasicSuiteHost& Suites() { return BasicSuiteHost::Instance(); }
    // Offered by every new session, with the legacy, media-accelerator,
    // usage-reporting and Vrast suites.
    FileManagerSuiteHost& FileManager() { return FileManagerSuiteHost::Instance(); }
    // The host's frame services; a new session starts with an empty frame
    // cache at its default bound and creations that succeed.
    VrastCacheSuiteHost& FrameCache() { return VrastCacheSuiteHost::Instance(); }
    VrastCreatorSuiteHost& VrastCreator() { return VrastCreatorSuiteHost::Instance(); }

    // Sets a debug-database entry the plug-in reads (wins over VEXILO_SETTINGS).
    static void SetSetting(const std::string& key, const std::string& value);

private:
    StandardParameters mParams;
    std::unique_ptr<PluginLibrary> mPlugin;
};

}  // namespace VexiloHost
