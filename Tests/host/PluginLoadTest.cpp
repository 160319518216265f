#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "testhost/PluginLibrary.h"
#include "testhost/TestHost.h"
#include "Tolvar/Module.h"
#include "hostsdk/ResultCodes.h"

namespace {

// Runs body in a child process so that loading and unloading start from a
// process without the plug-in; answers the child's exit code.
int InChildProcess(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

}  // namespace

// Loading the library makes its module object and unloading releases it.
TEST(PluginLoad, ModuleObjectLivesFromLoadToUnload)
{
    const int code = InChildProcess([] {
        if (Tolvar::Module::LiveCount() != 0)
            return 1;
        VexiloHost::PluginLibrary plugin(VexiloHost::TestHost::DefaultPluginPath());
        if (Tolvar::Module::LiveCount() != 1)
            return 2;
        plugin.Unload();
        if (Tolvar::Module::LiveCount() != 0)
            return 3;
        // A second load is a fresh start.
        VexiloHost::PluginLibrary again(VexiloHost::TestHost::DefaultPluginPath());
        return Tolvar::Module::LiveCount() == 1 ? 0 : 4;
    });
    EXPECT_EQ(code, 0);
}

// An initialised plug-in with an open importer object can still be unloaded.
TEST(PluginLoad, UnloadAfterInitialisation)
{
    const int code = InChildProcess([] {
        VexiloHost::TestHost host;
        if (host.Init() != hostsdk::kResultInitSucceeded)
            return 1;
        host.Shutdown();
        host.Plugin().Unload();
        return Tolvar::Module::LiveCount() == 0 ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
}

TEST(PluginLoad, MissingLibraryIsReported)
{
    EXPECT_THROW(VexiloHost::PluginLibrary("/no/such/vexilo.so"), std::runtime_error);
}
