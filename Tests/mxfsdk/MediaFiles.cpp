/*
 * Loads the reference JSON stored beside a media file, or gives a null value if it cannot be
 * opened.
 */
#include "MediaFiles.h"

#include <fstream>

#include "support/TestMedia.h"

namespace MxfTest {

nlohmann::json ReferenceFor(const std::string& relative)
{
    std::ifstream in(VexiloTest::MediaPath(relative + ".json"));
    if (!in)
        return nlohmann::json();
    return nlohmann::json::parse(in);
}

}  // namespace MxfTest
