#include "MediaFiles.h"

#include <algorithm>
#include <fstream>

#include "support/TestMedia.h"

namespace MxfTest {

std::vector<std::string> AllMediaFiles()
{
    std::vector<std::string> out;
    const auto root = VexiloTest::MediaDir();
    if (!std::filesystem::exists(root))
        return out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() == ".mxf")
            out.push_back(std::filesystem::relative(entry.path(), root).string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

nlohmann::json ReferenceFor(const std::string& relative)
{
    std::ifstream in(VexiloTest::MediaPath(relative + ".json"));
    if (!in)
        return nlohmann::json();
    return nlohmann::json::parse(in);
}

}  // namespace MxfTest
