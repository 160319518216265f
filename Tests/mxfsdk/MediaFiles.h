#pragma once
// The shared MXF media and their reference results, for the conformance tests.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace MxfTest {

// Paths below the media folder of every MXF file there, sorted.
std::vector<std::string> AllMediaFiles();
// The reference json beside a media file.
nlohmann::json ReferenceFor(const std::string& relative);

}  // namespace MxfTest
