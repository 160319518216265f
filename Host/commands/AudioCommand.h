#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "commands/CommandOptions.h"
#include "testhost/TestHost.h"

namespace VexiloHost {

// What the audio command is asked for besides the file.
struct AudioOptions {
    std::string out;  // a WAV file of the selected channels; empty: none
    bool md5 = false;
    bool channelsGiven = false;
    std::uint32_t firstChannel = 0;  // host channels, both ends included
    std::uint32_t lastChannel = 0;
    bool rangeGiven = false;
    std::int64_t from = 0;  // sample frames, TO excluded
    std::int64_t to = 0;
};

// Whether OPTION is one of the audio command's own, and whether it takes a value.
bool IsAudioOption(const std::string& option, bool& takesValue);
// The command's own arguments in the order given (an option, then its value);
// false with a message for arguments it cannot take.
bool ParseAudioOptions(const std::vector<std::string>& arguments, AudioOptions& options, std::string& error);

// The audio command of vexilo-host: opens the file, asks for its file
// information and then for its audio through selector 25 as a host does, in
// runs of sample frames from the start of the range to its end. --md5 prints
// "CHANNELS SAMPLES MD5" for the selected channels interleaved, as the reference
// lists of the test media take them; --out writes them as a WAV file. A file
// without audio, a range or channels outside the clip and a failed request are
// explained on standard error. Exit code 0 when all the audio was read, 1
// otherwise, 2 for arguments it cannot take.
int RunAudioCommand(TestHost& host, const CommandOptions& options);

}  // namespace VexiloHost
