#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/TestMedia.h"

namespace HelpersTest {

// The reference JSON beside a shared media file (RELATIVE.json).
nlohmann::json LoadReference(const std::string& relative);
using VexiloTest::AllMediaFiles;
// "060e2b34..." (32 hex digits) as the library's dotted text form.
std::string DottedLabel(const std::string& hex);

}  // namespace HelpersTest
