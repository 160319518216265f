/*
 * Stands in for the host application: it loads a plug-in, offers it the suites, and sends it
 * selectors together with the standard parameters. The suite hosts are shared by the whole
 * process, so anything they keep can outlive one TestHost.
 */
#include "testhost/TestHost.h"

#include <cstdlib>

#include "testhost/FileManagerSuiteHost.h"
#include "testhost/LegacySuiteHost.h"
#include "testhost/MediaAcceleratorSuiteHost.h"
#include "testhost/RecordBuilders.h"
#include "testhost/UsageReportingSuiteHost.h"
#include "testhost/VrastSuiteHost.h"
#include "brellcore/debug/DebugDatabase.h"
#include "hostsdk/Selectors.h"

namespace VexiloHost {

std::string TestHost::DefaultPluginPath()
{
    // A variable that is set but empty counts as unset, so the library beside the executable is
    // used.
    if (const char* path = std::getenv("VEXILO_PLUGIN"); path && *path)
        return path;
    return PluginLibrary::BesideExecutable("vexilo.so");
}

// The plug-in is loaded in the initializer list, so a failed load throws before any suite is
// offered.
TestHost::TestHost(const std::string& pluginPath) : mPlugin(std::make_unique<PluginLibrary>(pluginPath))
{
    FileManagerSuiteHost::Instance().Offer();
    LegacySuiteHost::Offer();
    MediaAcceleratorSuiteHost::Instance().Offer();
    UsageReportingSuiteHost::Instance().Offer();
    VrastSuiteHost::Offer();
    // Turns off creation failures an earlier host may have left on; the cache's Reset below
    // likewise releases old entries and restores its capacity and counters.
    VrastCreatorSuiteHost::Instance().Reset();
    VrastCreatorSuiteHost::Instance().Offer();
    VrastCacheSuiteHost::Instance().Reset();
    VrastCacheSuiteHost::Instance().Offer();
}

std::int32_t TestHost::Call(std::int32_t selector, std::intptr_t param1, std::intptr_t param2)
{
    return mPlugin->Call(selector, mParams.Record(), param1, param2);
}

std::int32_t TestHost::Init(GuardedRecord& importerInfo)
{
    return Call(hostsdk::kSelectorInit, importerInfo.Argument(), 0);
}

// The record is gone when this returns; use the overload taking a record to inspect what the
// plug-in wrote.
std::int32_t TestHost::Init()
{
    GuardedRecord record = MakeImporterInfoRecord();
    return Init(record);
}

std::int32_t TestHost::Shutdown() { return Call(hostsdk::kSelectorShutdown, 0, 0); }

void TestHost::SetSetting(const std::string& key, const std::string& value)
{
    brellcore::debug::DebugDatabase::Instance().SetEntry(key, value);
}

}  // namespace VexiloHost
