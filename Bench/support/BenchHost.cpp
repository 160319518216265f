/*
 * Builds the one plug-in host on first use, raising malloc's mmap threshold to 4 MiB before
 * creating it.
 */
#include "BenchHost.h"

#include <malloc.h>

#include <memory>
#include <string>

VexiloHost::TestHost& BenchHost()
{
    static std::unique_ptr<VexiloHost::TestHost> sHost = [] {
        mallopt(M_MMAP_THRESHOLD, 4 << 20);
        auto host = std::make_unique<VexiloHost::TestHost>(std::string(VEXILO_BIN_DIR) + "/vexilo.so");
        host->Init();
        return host;
    }();
    return *sHost;
}
