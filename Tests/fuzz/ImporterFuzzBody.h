#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace VexiloFuzz {

// Initialises the plug-in core once per process as a host would (suites offered,
// dictionaries registered, selector 0), with FOLDER as the place where each input
// is written. Later calls do nothing.
void StartImporter(const std::filesystem::path& folder);

// Writes one input to a .mxf file in the folder and drives it through the
// plug-in's dispatcher the way a host does: open (selector 39), file information
// (selector 37), the frame reads of its primary file, a caption scan (61, 62,
// 63), quiet (8) and close (9), then deletes the file. Failure answers
// are expected; a crash, a sanitizer report, an exception that escapes to the
// host's alert or a write beyond a host record is a fault and aborts. Answers the
// open's answer when it fails, else the file-information answer.
std::int32_t OpenAndDescribe(const std::uint8_t* data, std::size_t size);

}  // namespace VexiloFuzz
