/*
 * Loads JSON references for test media and reformats their hex labels for comparison with library
 * text.
 */
#include "support/Reference.h"

#include <fstream>
#include <stdexcept>

#include "support/TestMedia.h"

namespace VexiloTest {

nlohmann::json LoadReference(const std::string& relative)
{
    const auto path = MediaPath(relative + ".json");
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("no reference file " + path.string());
    // With exceptions off, a syntax error yields a discarded value, so the error below can name
    // the file.
    nlohmann::json reference = nlohmann::json::parse(in, nullptr, false);
    if (reference.is_discarded())
        throw std::runtime_error("reference file " + path.string() + " is not JSON");
    return reference;
}

std::string DottedLabel(const std::string& hex)
{
    std::string dotted;
    // Takes whole pairs only, so "060e2b" gives "06.0e.2b" and an odd last digit is dropped.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        if (!dotted.empty())
            dotted += '.';
        dotted += hex.substr(i, 2);
    }
    return dotted;
}

}  // namespace VexiloTest
