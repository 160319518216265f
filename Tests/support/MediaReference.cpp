/*
 * Loads JSON references and formats hex labels for comparison; a missing or malformed reference
 * makes the parse throw.
 */
#include "MediaReference.h"

#include <fstream>

#include "support/TestMedia.h"

namespace HelpersTest {

nlohmann::json LoadReference(const std::string& relative)
{
    std::ifstream in(VexiloTest::MediaPath(relative + ".json"));
    return nlohmann::json::parse(in);
}

std::string DottedLabel(const std::string& hex)
{
    std::string dotted;
    // "060e2b34" becomes "06.0e.2b.34"; an odd last digit is dropped.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        if (!dotted.empty())
            dotted += '.';
        dotted += hex.substr(i, 2);
    }
    return dotted;
}

}  // namespace HelpersTest
