#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace VexiloTest {

// The reference readings beside a shared media file (RELATIVE.json: a KLV walk
// under "container", and what ffprobe and MediaInfo read). Throws
// std::runtime_error when the file is missing or is not JSON.
nlohmann::json LoadReference(const std::string& relative);

// "060e2b34..." (32 hex digits, as the references write labels and keys) in the
// MXF library's dotted text form "06.0e.2b.34...".
std::string DottedLabel(const std::string& hex);

}  // namespace VexiloTest
