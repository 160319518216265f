/*
 * Reads a clip's audio through the plug-in and turns it into an MD5 digest, a WAV file or just a
 * count of what was read. The arguments are parsed before the clip is opened, so a usage error
 * never reaches the plug-in. DescribeAudio then learns the channels, length, rate and sample
 * width, against which ReadAudio checks the wanted channels and range. Only after that does it
 * request the audio, run by run, passing each run to the digest and the writer before the next
 * overwrites the buffers.
 */
#include "commands/AudioCommand.h"

#include <malloc.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "brellcore/text/Unicode.h"
#include "commands/FailureReport.h"
#include "commands/OpenCommand.h"
#include "commands/RequestTrace.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"
#include "testhost/AudioRequest.h"
#include "testhost/AudioSamples.h"
#include "testhost/FileInfoReport.h"
#include "testhost/Md5.h"
#include "testhost/RecordBuilders.h"

namespace VexiloHost {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// Frames asked for in one request: the plug-in's own block, so that a run from
// the start meets every block once.
constexpr std::uint32_t kRequestFrames = 32768;

// The meanings hold for audio requests only; ReadAudio looks a failed answer up here for its
// message.
const std::vector<AnswerMeaning>& AudioAnswers()
{
    static const std::vector<AnswerMeaning> table = {
        {1, "the position lies beyond the clip's end, or the clip has no audio the plug-in reports"},
        {5, "a file of the clip could not be opened or read"},
        {-1, "the file has no readable audio"},
        {-4, "reading the file's audio failed"},
    };
    return table;
}

// "A-B" with A <= B, both whole numbers of at most 63 bits.
bool ParsePair(const std::string& text, std::int64_t& a, std::int64_t& b)
{
    // The split is at the first dash: "0-1" gives 0 and 1, while "-5" and "3-" fail for lack of a
    // number. In "1-2-3" the second part is "2-3", which the digit check refuses.
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 >= text.size())
        return false;
    char* end = nullptr;
    const std::string first = text.substr(0, dash), second = text.substr(dash + 1);
    // Eighteen digits stay below the 63-bit limit, so strtoll cannot overflow. Signs and spaces,
    // which strtoll would accept, are refused here. The order of the two numbers is left to the
    // callers: ParseAudioOptions compares channels, ReadAudio the range.
    if (first.find_first_not_of("0123456789") != std::string::npos ||
        second.find_first_not_of("0123456789") != std::string::npos || first.size() > 18 || second.size() > 18)
        return false;
    a = std::strtoll(first.c_str(), &end, 10);
    b = std::strtoll(second.c_str(), &end, 10);
    return true;
}

// The clip's audio as DescribeAudio found it; the values count only when that returned true.
struct ClipAudio {
    std::uint32_t channels = 0;
    std::int64_t frames = 0;
    std::uint32_t sampleRate = 0;
    SampleWidth width = SampleWidth::k16Bits;
};

// Selector 37 on the opened clip: what the host learns of its audio.
bool DescribeAudio(TestHost& host, const std::string& file, void* importer, ClipAudio& audio)
{
    std::error_code ignored;
    InfoRequest info(brellcore::text::UTF8to16(std::filesystem::absolute(file, ignored).string()));
    info.Record().Write<void*>(hostsdk::FileInfoRecord::kImporter, importer);
    info.Record().Write<std::uint8_t>(hostsdk::FileInfoRecord::kStopGrowingMonitor, 0);
    RequestTrace trace;
    const std::int32_t answer = host.Call(hostsdk::kSelectorGetInfo, info.Access().Argument(), info.Record().Argument());
    const FileInfoReport report = ReadFileInfoReport(info.Record(), answer);
    // A clip with zero channels must stop here, since ReadAudio takes the channel count minus one
    // as its last channel and would wrap around. A length of zero or less would leave no valid
    // range.
    if (answer != hostsdk::kResultSuccess || !report.hasAudio || report.audioChannels == 0 ||
        report.audioSamples <= 0) {
        std::string why = "vexilo-host: " + file + " holds no audio the plug-in reports";
        if (answer != hostsdk::kResultSuccess)
            why += " (the file information answered " + std::to_string(answer) + ")";
        std::fprintf(stderr, "%s\n", why.c_str());
        for (const std::string& problem : trace.Problems())
            std::fprintf(stderr, "  %s\n", problem.c_str());
        return false;
    }
    audio.channels = report.audioChannels;
    audio.frames = report.audioSamples;
    // Adding a half before the cut rounds to the nearest whole rate: 44099.9 becomes 44100.
    audio.sampleRate = static_cast<std::uint32_t>(report.audioSampleRate + 0.5f);
    audio.width = SampleWidthOfType(report.audioSampleType);
    return true;
}

int ReadAudio(TestHost& host, const std::string& file, void* importer, const AudioOptions& options)
{
    ClipAudio audio;
    if (!DescribeAudio(host, file, importer, audio))
        return kExitFailure;
    const std::uint32_t first = options.channelsGiven ? options.firstChannel : 0;
    const std::uint32_t last = options.channelsGiven ? options.lastChannel : audio.channels - 1;
    // Checking the last channel is enough, because parsing made sure that the first is not above
    // it. For a clip of 2 channels, 1-2 fails here as 2 is not below 2.
    if (last >= audio.channels) {
        std::fprintf(stderr, "vexilo-host: channels %u-%u lie outside the clip's %u channels (0-%u)\n", first, last,
                     audio.channels, audio.channels - 1);
        return kExitFailure;
    }
    const std::int64_t from = options.rangeGiven ? options.from : 0;
    const std::int64_t to = options.rangeGiven ? options.to : audio.frames;
    // An empty range such as 5-5 is refused as well. FROM cannot be negative, as ParsePair takes
    // digits only.
    if (to > audio.frames || from >= to) {
        std::fprintf(stderr, "vexilo-host: the range %" PRId64 "-%" PRId64 " lies outside the clip's %" PRId64
                             " sample frames (0-%" PRId64 ")\n",
                     from, to, audio.frames, audio.frames);
        return kExitFailure;
    }

    // The request has room for every channel of the clip, whatever was selected; the selection
    // only picks which buffers are read afterwards. Their addresses are taken once, so they must
    // stay the same from one Ask to the next.
    AudioRequest request(audio.channels, kRequestFrames);
    std::vector<const float*> selected;
    for (std::uint32_t c = first; c <= last; ++c)
        selected.push_back(request.Channel(c));
    const std::uint32_t selectedCount = last - first + 1;
    std::unique_ptr<WavWriter> wav;
    if (!options.out.empty()) {
        // The writer is told the number of sample frames up front, which is why the range is
        // settled before it is made.
        wav = std::make_unique<WavWriter>(options.out, selectedCount, audio.sampleRate, audio.width,
                                          static_cast<std::uint64_t>(to - from));
        if (!wav->IsOpen()) {
            std::fprintf(stderr, "vexilo-host: %s cannot be written\n", options.out.c_str());
            return kExitFailure;
        }
    }
    Md5 md5;
    std::vector<std::uint8_t> bytes;
    for (std::int64_t position = from; position < to;) {
        // The last run takes what is left: the range 0-70000 is read as 32768, 32768 and 4464
        // frames.
        const std::uint32_t frames = static_cast<std::uint32_t>(std::min<std::int64_t>(kRequestFrames, to - position));
        const std::int32_t answer = request.Ask(host, importer, position, frames);
        if (answer != hostsdk::kResultSuccess) {
            ReportFailure("the audio request for " + std::to_string(frames) + " frames at " + std::to_string(position) +
                              " of " + file + " failed",
                          answer, MeaningOf(answer, AudioAnswers()), {});
            return kExitFailure;
        }
        // The byte buffer is emptied for each run while the digest goes on, so memory stays at one
        // run's size and the result covers the whole range.
        if (options.md5) {
            bytes.clear();
            AppendReferenceBytes(selected, frames, audio.width, bytes);
            md5.Add(bytes.data(), bytes.size());
        }
        if (wav && !wav->Write(selected, frames)) {
            std::fprintf(stderr, "vexilo-host: writing %s failed\n", options.out.c_str());
            return kExitFailure;
        }
        position += frames;
    }
    if (wav && !wav->Finish()) {
        std::fprintf(stderr, "vexilo-host: writing %s failed\n", options.out.c_str());
        return kExitFailure;
    }
    // With --md5 and --out together the WAV file is written too, but only the digest line is
    // printed.
    if (options.md5)
        std::printf("%u %" PRId64 " %s\n", selectedCount, to - from, md5.HexDigest().c_str());
    else if (!options.out.empty())
        std::printf("vexilo-host: wrote %" PRId64 " sample frames of %u channels to %s\n", to - from, selectedCount,
                    options.out.c_str());
    else
        std::printf("vexilo-host: read %" PRId64 " sample frames of %u channels\n", to - from, selectedCount);
    return 0;
}

}  // namespace

bool IsAudioOption(const std::string& option, bool& takesValue)
{
    // TAKESVALUE is set for unknown options as well, to false, so the caller need not reset it.
    takesValue = option == "--out" || option == "--channels" || option == "--range";
    return takesValue || option == "--md5";
}

bool ParseAudioOptions(const std::vector<std::string>& arguments, AudioOptions& options, std::string& error)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        bool takesValue = false;
        if (!IsAudioOption(argument, takesValue)) {
            error = "the audio command takes no " + argument;
            return false;
        }
        // This check comes before the branches below step to the next argument, and keeps that
        // step inside the list. The value is taken as it stands, even if it looks like an option.
        if (takesValue && i + 1 >= arguments.size()) {
            error = argument + " needs a value";
            return false;
        }
        if (argument == "--md5") {
            options.md5 = true;
        } else if (argument == "--out") {
            options.out = arguments[++i];
        } else {
            // Only --channels and --range get this far, and both take a pair. If an option is
            // repeated, its last value stands.
            const std::string& value = arguments[++i];
            std::int64_t a = 0, b = 0;
            if (!ParsePair(value, a, b)) {
                error = argument + " wants A-B, not '" + value + "'";
                return false;
            }
            if (argument == "--channels") {
                // The upper limit, together with A <= B, lets both numbers fit the 32-bit fields
                // without loss.
                if (a > b || b > 0xFFFF) {
                    error = "--channels wants A-B with A <= B, not '" + value + "'";
                    return false;
                }
                options.channelsGiven = true;
                options.firstChannel = static_cast<std::uint32_t>(a);
                options.lastChannel = static_cast<std::uint32_t>(b);
            } else {
                options.rangeGiven = true;
                options.from = a;
                options.to = b;
            }
        }
    }
    return true;
}

int RunAudioCommand(TestHost& host, const CommandOptions& options)
{
    AudioOptions audio;
    std::string error;
    if (!ParseAudioOptions(options.arguments, audio, error)) {
        std::fprintf(stderr, "vexilo-host: %s\n", error.c_str());
        return kExitUsage;
    }
    // The host's buffers for the blocks come and go at the pace of the audio: keep
    // them on the heap rather than mapping fresh pages for every one.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    const OpenRun open = OpenClip(host, options.file);
    if (!open.Opened()) {
        ReportFailedOpen(options.file, open.answer, open.problems);
        return kExitFailure;
    }
    // ReadAudio returns from many places, so the clip is closed out here, where each of them
    // passes.
    const int exitCode = ReadAudio(host, options.file, open.importer, audio);
    CloseClip(host, open.importer);
    return exitCode;
}

}  // namespace VexiloHost
