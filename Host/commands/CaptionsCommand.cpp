/*
 * Prints the closed captions of a clip, one line for each packet. OpenAndDescribe opens the clip
 * and asks for its file information, which has to come before the scan. Scan then pulls packets
 * until an answer other than success ends the loop, and that answer decides the exit code. One
 * CaptionTextReader serves the whole scan, as its decoder carries over from packet to packet.
 */
#include "commands/CaptionsCommand.h"

#include <cstdio>

#include "commands/FailureReport.h"
#include "commands/InfoCommand.h"
#include "commands/OpenCommand.h"
#include "commands/RequestTrace.h"
#include "hostsdk/CaptionRecords.h"
#include "hostsdk/ResultCodes.h"
#include "testhost/CaptionDataPacket.h"

namespace VexiloHost {
namespace {

// Room for every ancillary packet of one frame.
constexpr std::size_t kPacketCapacity = 65536;

// The first row covers two cases, as the same answer means no captions at the start and a normal
// end later on.
const std::vector<AnswerMeaning>& ScanAnswers()
{
    static const std::vector<AnswerMeaning> table = {
        {hostsdk::kResultNoCaptions, "no caption track, or the end of the scan"},
        {hostsdk::kResultNoImporter, "the plug-in knows no such scan or importer object"},
    };
    return table;
}

std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        // High half first, so the byte 0x9f is written as "9f".
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 15]);
    }
    return text;
}

// Opens the file and describes it, which gives the plug-in the duration it
// scans; 0, or the exit code of the failure it reported.
int OpenAndDescribe(TestHost& host, const std::string& file, OpenRun& open)
{
    open = OpenClip(host, file);
    if (!open.Opened()) {
        ReportFailedOpen(file, open.answer, open.problems);
        return 1;
    }
    std::vector<std::string> problems;
    const FileInfoReport info = RequestFileInfo(host, open.importer, file, problems);
    // On success the clip stays open, and closing it falls to the caller.
    if (info.answer == hostsdk::kResultSuccess)
        return 0;
    ReportFailure("the file information of " + file + " failed", info.answer, InfoAnswerMeaning(info.answer),
                  problems);
    // RunCaptionsCommand returns at once on a failure, so the opened clip must be closed here.
    CloseClip(host, open.importer);
    return 1;
}

int Scan(TestHost& host, void* importer, const CommandOptions& options)
{
    RequestTrace trace;
    CaptionScan scan(host, importer);
    const std::int32_t started = scan.Start();
    // A clip without captions is a valid result, so this is a note with exit code 0 and not a
    // failure report.
    if (started == hostsdk::kResultNoCaptions) {
        std::fprintf(stderr, "vexilo-host: %s holds no closed captions (answer %d)\n", options.file.c_str(), started);
        return 0;
    }
    if (started != hostsdk::kResultSuccess) {
        ReportFailure("the caption scan of " + options.file + " did not start", started,
                      MeaningOf(started, ScanAnswers()), trace.Problems());
        return 1;
    }
    // The heading is left out with --json, where each line of standard output must be an object.
    if (!options.json)
        std::printf("# edit rate %lld/%lld, %lld frames\n", static_cast<long long>(scan.RateNumerator()),
                    static_cast<long long>(scan.RateDenominator()), static_cast<long long>(scan.Duration()));
    CaptionTextReader text;
    CaptionPacket packet;
    std::int32_t answer;
    // The answer is kept after the loop, where it tells the normal end from a failure.
    while ((answer = scan.Next(packet, kPacketCapacity)) == hostsdk::kResultSuccess) {
        const std::string cc608 = text.Text(packet);
        if (options.json)
            std::printf("%s\n", FormatCaptionJson(packet.editUnit, packet.bytes, cc608).c_str());
        else
            std::printf("%lld %s%s%s\n", static_cast<long long>(packet.editUnit), Hex(packet.bytes).c_str(),
                        cc608.empty() ? "" : "  ", cc608.c_str());
    }
    // The scan is ended before the answer is judged, so this happens after a failure in the middle
    // too.
    scan.End();
    if (answer == hostsdk::kResultNoCaptions)
        return 0;
    ReportFailure("the caption scan of " + options.file + " stopped", answer, MeaningOf(answer, ScanAnswers()),
                  trace.Problems());
    return 1;
}

}  // namespace

std::string CaptionTextReader::Text(const CaptionPacket& packet)
{
    std::string text;
    // Type 0 marks the pairs of field 1. Other types and pairs not marked valid never reach the
    // decoder, and a packet without usable pairs gives an empty text.
    for (const CaptionTriplet& t : CaptionTriplets(packet.bytes.data(), packet.bytes.size()))
        if (t.valid && t.type == 0)
            text += mDecoder.Decode(t.first, t.second);
    return text;
}

std::string FormatCaptionJson(std::int64_t frame, const std::vector<std::uint8_t>& bytes, const std::string& text)
{
    // The hex digits need no escaping and get their quotes here; the text may need it, so
    // JsonString supplies both.
    return "{\"frame\": " + std::to_string(frame) + ", \"bytes\": \"" + Hex(bytes) + "\", \"cc608\": " +
           JsonString(text) + "}";
}

int RunCaptionsCommand(TestHost& host, const CommandOptions& options)
{
    OpenRun open;
    if (const int failed = OpenAndDescribe(host, options.file, open))
        return failed;
    const int exitCode = Scan(host, open.importer, options);
    CloseClip(host, open.importer);
    return exitCode;
}

}  // namespace VexiloHost
