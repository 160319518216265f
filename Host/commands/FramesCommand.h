#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "commands/CommandOptions.h"
#include "testhost/HostMedia.h"
#include "testhost/TestHost.h"

namespace VexiloHost {

// The options of the frames command.
struct FramesOptions {
    enum class Order { kAscending, kReverse, kRandom };
    bool range = false;  // --range A-B, both ends included
    std::int64_t first = 0;
    std::int64_t last = 0;
    Order order = Order::kAscending;
    std::int64_t randomCount = 0;  // --random N: drawn uniformly, with replacement
    std::uint64_t seed = 1;
    int threads = 1;
    std::string format;  // --format FOURCC; empty: the plug-in's own
    std::string outDir;  // --out DIR
    bool md5 = false;
    bool md5Bgra = false;  // --md5 bgra
    ColourOptions colour;  // --matrix, --color-range
    // --async: through the asynchronous importer, with --in-flight requests
    // asked ahead and a share --cancel-rate of them cancelled and asked again.
    bool async = false;
    int inFlight = 16;
    double cancelRate = 0.0;
};

// Reads the command's own arguments; false with the reason for a usage error.
bool ParseFramesArguments(const std::vector<std::string>& arguments, FramesOptions& options, std::string& error);

// The frames to ask for, in the order asked (0-based clip frames in display
// order); false with a message when one lies outside a clip of DURATION frames.
bool ChooseFrames(const FramesOptions& options, std::int64_t duration, std::vector<std::int64_t>& frames,
                  std::string& error);

// The frame-format code of a --format text: a host picture format by its name,
// any other four characters (a stream code such as "@MIX") in memory order.
bool FrameFormatCode(const std::string& text, std::uint32_t& code);

// The frames command of vexilo-host: opens the file, asks for its file
// information, then for each chosen frame sends selector 47 as a host does (at
// the clip's own size) from THREADS threads taking frames from one queue, and
// writes one line a frame in ascending frame order: with --md5 the frame's MD5
// (after a first line "# pix_fmt NAME"), with --out a file a frame, otherwise
// the format and size the plug-in answered with. Exit code 0 when every frame
// came, 1 otherwise (2 for a usage error).
int RunFramesCommand(TestHost& host, const CommandOptions& options);

}  // namespace VexiloHost
