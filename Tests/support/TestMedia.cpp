#include "support/TestMedia.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace VexiloTest {

std::filesystem::path MediaDir()
{
    if (const char* env = std::getenv("VEXILO_MEDIA"); env && *env)
        return env;
    return VEXILO_MEDIA_DIR;
}

std::filesystem::path MediaPath(const std::string& relative) { return MediaDir() / relative; }

std::filesystem::path BinDir() { return VEXILO_BIN_DIR; }

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vexilo-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    mPath = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

}  // namespace VexiloTest
