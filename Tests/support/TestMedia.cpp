/*
 * Locates the test media and build folders, lists the MXF files for parameterised tests and
 * manages temporary folders. The media queries all go through MediaDir(), which reads the
 * environment on each call, and MediaPresent() walks the tree again each time.
 */
#include "support/TestMedia.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace VexiloTest {

std::filesystem::path MediaDir()
{
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("VEXILO_MEDIA"); env && *env)
        return env;
    return VEXILO_MEDIA_DIR;
}

std::filesystem::path MediaPath(const std::string& relative) { return MediaDir() / relative; }

bool MediaPresent() { return !AllMediaFiles().empty(); }

bool MediaRequired()
{
    const char* env = std::getenv("VEXILO_REQUIRE_MEDIA");
    return env && std::string(env) == "1";
}

std::string MissingMediaMessage()
{
    return "no test media in " + MediaDir().string() +
           " (set VEXILO_MEDIA to the folder of the shared MXF media to run this test)";
}

std::vector<std::string> AllMediaFiles()
{
    std::vector<std::string> files;
    const auto root = MediaDir();
    std::error_code error;
    if (!std::filesystem::is_directory(root, error))
        return files;
    // The error_code overloads end the walk on a failure instead of throwing, keeping the files
    // found so far.
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file() && it->path().extension() == ".mxf")
            files.push_back(std::filesystem::relative(it->path(), root).string());
    }
    // Directory iteration order is unspecified; sorting keeps the test order stable.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> MediaParameters()
{
    std::vector<std::string> files = AllMediaFiles();
    if (files.empty())
        files.push_back("no media");
    return files;
}

std::string MediaTestName(const std::string& relative)
{
    std::string name = relative;
    // "mpeg2/a.mxf" becomes "mpeg2_a_mxf". The cast matters because isalnum is undefined for
    // negative char values.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

std::filesystem::path BinDir() { return VEXILO_BIN_DIR; }

TempDir::TempDir()
{
    // mkdtemp overwrites the X characters in place, so pattern then holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "vexilo-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    mPath = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload reports removal failures without throwing from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

}  // namespace VexiloTest
