/*
 * Gives tests their media files, the JSON reference stored for each, and labels in dotted form.
 */
#include "MediaReference.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/TestMedia.h"

namespace HelpersTest {

nlohmann::json LoadReference(const std::string& relative)
{
    // A missing file makes parse throw.
    std::ifstream in(VexiloTest::MediaPath(relative + ".json"));
    return nlohmann::json::parse(in);
}

std::vector<std::string> AllMediaFiles()
{
    std::vector<std::string> files;
    const auto root = VexiloTest::MediaDir();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() == ".mxf")
            files.push_back(std::filesystem::relative(entry.path(), root).string());
    }
    // Directory iteration has no fixed order; sorting makes runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// "060e2b34" becomes "06.0e.2b.34"; an odd last digit is dropped.
std::string DottedLabel(const std::string& hex)
{
    std::string dotted;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        if (!dotted.empty())
            dotted += '.';
        dotted += hex.substr(i, 2);
    }
    return dotted;
}

}  // namespace HelpersTest
