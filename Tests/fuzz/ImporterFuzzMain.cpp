// libFuzzer entry point over the plug-in's open and file-information requests.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ImporterFuzzBody.h"

namespace {

// Static because an atexit handler takes no arguments. It is constructed before the handler is
// registered, so it is destroyed after it runs.
std::filesystem::path sFolder;

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(sFolder, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // mkdtemp overwrites the X characters in place, so the pattern must be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "vexilo-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    sFolder = pattern;
    std::atexit(RemoveFolder);
    VexiloFuzz::StartImporter(sFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VexiloFuzz::OpenAndDescribe(data, size);
    return 0;
}
