#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "commands/CommandOptions.h"
#include "testhost/CaptionScan.h"
#include "testhost/Cea608Decoder.h"
#include "testhost/TestHost.h"

namespace VexiloHost {

// The CEA-608 text of channel CC1 in the caption packets of a scan, packet by
// packet: the valid field-1 pairs of each packet's CDP through one decoder.
class CaptionTextReader {
public:
    std::string Text(const CaptionPacket& packet);

private:
    Cea608Decoder mDecoder;
};

// One JSON object of the captions command: {"frame": N, "bytes": "<hex>",
// "cc608": "<text>"}.
std::string FormatCaptionJson(std::int64_t frame, const std::vector<std::uint8_t>& bytes, const std::string& text);

// The captions command of vexilo-host: opens the file, asks for its file
// information, then scans its closed captions as a host does (selectors 61,
// 62 until the end, 63) and writes one line a caption packet: its frame, its
// bytes in hex and the CEA-608 text it carries, or with --json one JSON object a
// line and nothing else. A file without captions gives no line and a note on
// standard error. Exit code 0 when the scan ran to its end or found no caption
// track, 1 when the file did not open or could not be described.
int RunCaptionsCommand(TestHost& host, const CommandOptions& options);

}  // namespace VexiloHost
