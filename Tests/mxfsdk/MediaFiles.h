#pragma once
// The shared MXF media and their reference results, for the conformance tests.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/TestMedia.h"

namespace MxfTest {

using VexiloTest::AllMediaFiles;
// The reference json beside a media file.
nlohmann::json ReferenceFor(const std::string& relative);

}  // namespace MxfTest
