/*
 * Drives the importer plug-in through its dispatcher with one fuzzed file per call. StartImporter
 * builds the shared session once: it offers the host suites, registers the dictionaries and sends
 * the init selector. OpenAndDescribe then writes the input to the session's file, opens it, asks
 * for the file information, reads and decodes frames, and closes the importer. After the main
 * requests, the alert and record-guard checks turn an escaped exception or a stray write into an
 * abort, while plain failure answers pass.
 */
#include "ImporterFuzzBody.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "testhost/BasicSuiteHost.h"
#include "testhost/FileManagerSuiteHost.h"
#include "testhost/LegacySuiteHost.h"
#include "testhost/MediaAcceleratorSuiteHost.h"
#include "testhost/RecordBuilders.h"
#include "testhost/StandardParameters.h"
#include "Tolvar/Alert.h"
#include "Tolvar/DirectoryRegistry.h"
#include "testhost/UsageReportingSuiteHost.h"
#include "testhost/VrastCacheSuiteHost.h"
#include "testhost/VrastCreatorSuiteHost.h"
#include "testhost/VrastSuiteHost.h"
#include "Vexilo.h"
#include "MXF/SDK/KLV/Packet.h"
#include "brellcore/text/Unicode.h"
#include "file/MediaFileDescriptor.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/FrameRecords.h"
#include "hostsdk/Records.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"

namespace VexiloFuzz {
namespace {

using Module = SelvImportModule<Vexilo::Vexilo>;

// What every request shares: the parameter record handed to the dispatcher, the one file that each
// input overwrites, and that file's path in UTF-16 as the request records take it.
struct Session {
    VexiloHost::StandardParameters params;
    std::filesystem::path file;
    std::u16string path;
};

// Null until StartImporter has run, which must come before OpenAndDescribe. It is not deleted, so
// it lasts as long as the process.
Session* sSession = nullptr;

// Sends one request as the host would, with the session's parameter record. The meaning of the two
// parameters depends on the selector: open passes result and record, the frame request passes 0
// and its record.
std::int32_t Call(std::int32_t selector, std::intptr_t param1, std::intptr_t param2)
{
    return Module::Dispatch(&Vexilo::ModuleObject(), selector, sSession->params.Record(), param1, param2);
}

// Aborting rather than returning an error makes the fuzzer count the input as a crash and keep it.
// The message goes to stderr first, since abort does not unwind.
[[noreturn]] void Fault(const std::string& what)
{
    std::fprintf(stderr, "importer fuzz fault: %s\n", what.c_str());
    std::abort();
}

// An exception that reached the dispatcher is shown to the editor as an alert
// instead of a damaged-file answer; each alert kind shows once per process, so
// the flags are cleared for every input.
void CheckNoAlert(const char* step)
{
    const std::vector<std::string> shown = Tolvar::ShownAlerts();
    if (!shown.empty())
        Fault(std::string(step) + " let an exception escape: " + shown.front());
}

// Called after the open, the file information and each frame request, while the record still
// exists, so a fault names the request that wrote too far.
void CheckGuards(const VexiloHost::GuardedRecord& record, const char* what)
{
    if (!record.GuardsIntact())
        Fault(std::string("a write beyond the ") + what);
}

// The frame reads of the clip's primary file over its first frames, its last
// ones and a few past the end: each answers a result code, and every byte read
// lies in a buffer of the size answered.
void ReadFrames(Vexilo::Vexilo& importer)
{
    const Vexilo::ParentMediaContainerPtr& container = importer.GetContainer();
    const Vexilo::MediaFileDescriptorPtr file = container ? container->GetPrimaryDescriptor() : nullptr;
    if (!file)
        return;
    // A duration that is not found counts as 0, so frames -1, 0 and 1 are still asked for.
    std::int64_t duration = 0;
    if (file->GetDuration(duration) != Vexilo::kFrameFound)
        duration = 0;
    constexpr std::int64_t kEnds = 4;
    // Starts at -1 and ends at duration + 1 so that both edges are crossed. With a duration of 100
    // the frames are -1 to 3, then 96 to 101; with 8 or fewer nothing is skipped.
    for (std::int64_t frame = -1; frame < duration + 2; ++frame) {
        // The jump keeps a long or falsely long duration from costing one read per frame. It
        // cannot repeat, because the frame then equals duration - 4 and fails the second test.
        if (frame >= kEnds && frame < duration - kEnds)
            frame = duration - kEnds;
        std::uint64_t size = 0, offset = 0;
        file->LocateFrame(nullptr, frame, size, offset);
        std::vector<std::uint8_t> bytes;
        if (file->ReadCompressedFrame(frame, bytes, size) == Vexilo::kFrameFound) {
            if (bytes.size() != size)
                Fault("a compressed frame of another size than answered");
            // Runs only on a frame that was found, and gets the buffer's real size, already
            // checked against the answered one.
            file->InsertTimeCodeIntoGOPHeader(frame, bytes.data(), bytes.size());
        }
        std::int64_t key = 0;
        file->LocateNearestIFrame(frame, key, true);
        file->LocateNearestIFrame(frame, key, false);
        std::unique_ptr<MXF::SDK::KLV::Packet> packet;
        // The packet read takes an unsigned frame number, so -1 would become 2^64 - 1.
        if (frame >= 0)
            file->ReadDataTrackPacket(packet, static_cast<std::uint64_t>(frame));
    }
}

// Packs four characters with the first in the lowest byte, so "@M40" gives 0x30344D40. The array
// of five admits only four-character literals with their terminator, and the cast to uint8_t keeps
// a negative char from spreading its sign over the higher bytes.
constexpr std::uint32_t StreamCode(const char (&text)[5])
{
    return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
           std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
}

// Frames through the frame request as a host asks for them, decoded, as
// compressed bytes and as the "@MIX" record: each answers a result code, and a
// frame handed out is a live buffer.
void DecodeFrames(void* importer, const VexiloHost::GuardedRecord& info)
{
    const auto width = info.Read<std::uint32_t>(hostsdk::FileInfoRecord::kImageWidth);
    const auto height = info.Read<std::uint32_t>(hostsdk::FileInfoRecord::kImageHeight);
    const auto numerator = info.Read<std::uint32_t>(hostsdk::FileInfoRecord::kEditRateNumerator);
    const auto denominator = info.Read<std::uint32_t>(hostsdk::FileInfoRecord::kEditRateDenominator);
    // The numerator is the divisor below, and the size limit bounds the frame buffers that a
    // damaged header can ask for.
    if (numerator == 0 || width == 0 || height == 0 || width > 4096 || height > 4096)
        return;
    // Length of one frame in the request's time units: 25/1 gives 10160640000 and 30000/1001 gives
    // 8475667200.
    const std::int64_t ticks = 254016000000LL * denominator / numerator;
    struct Ask {
        std::int64_t frame;
        std::uint32_t format;
    };
    // Frame 1 << 20 lies past the end of a short clip; the last two asks use a stream code in
    // place of format 0.
    for (const Ask& ask : {Ask{0, 0}, Ask{1, 0}, Ask{13, 0}, Ask{1 << 20, 0}, Ask{2, StreamCode("@M40")},
                           Ask{0, StreamCode("@MIX")}}) {
        std::uint8_t format[hostsdk::FrameFormatRecord::kMinSize] = {};
        hostsdk::WriteField<std::uint32_t>(format, hostsdk::FrameFormatRecord::kWidth, width);
        hostsdk::WriteField<std::uint32_t>(format, hostsdk::FrameFormatRecord::kHeight, height);
        hostsdk::WriteField<std::uint32_t>(format, hostsdk::FrameFormatRecord::kCode, ask.format);
        // The request holds the addresses of this handle and of the format bytes, so both must
        // outlive the call. The handle stays null when no frame is handed out.
        hostsdk::VrastHandle frame = nullptr;
        VexiloHost::GuardedRecord request(hostsdk::FrameRequestRecord::kMinSize);
        request.Write<void*>(hostsdk::FrameRequestRecord::kImporter, importer);
        request.Write<std::int64_t>(hostsdk::FrameRequestRecord::kTime, ask.frame * ticks);
        request.Write<void*>(hostsdk::FrameRequestRecord::kFormat, format);
        request.Write<void*>(hostsdk::FrameRequestRecord::kResultHandle, &frame);
        Call(hostsdk::kSelectorGetSourceVideo, 0, request.Argument());
        CheckNoAlert("a frame request");
        CheckGuards(request, "frame request record");
        if (frame && VexiloHost::VrastSuiteHost::Table()->dispose(frame) != hostsdk::kVrastOK)
            Fault("a frame request handed out a buffer that is not live");
    }
    VexiloHost::VrastCacheSuiteHost::Instance().Reset();
    VexiloHost::VrastCacheSuiteHost::Instance().Offer();
}

}  // namespace

// Only the first call's folder counts. The session must exist before the init request, because
// Call reads its parameter record, and the suites are offered before it too.
void StartImporter(const std::filesystem::path& folder)
{
    if (sSession)
        return;
    sSession = new Session;
    sSession->file = folder / "input.mxf";
    sSession->path = brellcore::text::UTF8to16(sSession->file.string());
    VexiloHost::BasicSuiteHost::Instance().Reset();
    VexiloHost::FileManagerSuiteHost::Instance().Offer();
    VexiloHost::LegacySuiteHost::Offer();
    VexiloHost::MediaAcceleratorSuiteHost::Instance().Offer();
    VexiloHost::UsageReportingSuiteHost::Instance().Offer();
    VexiloHost::VrastSuiteHost::Offer();
    VexiloHost::VrastCreatorSuiteHost::Instance().Offer();
    VexiloHost::VrastCacheSuiteHost::Instance().Offer();
    Tolvar::DirectoryRegistry::RegisterDirectory(u"dictionaries",
                                                 brellcore::text::UTF8to16(FUZZ_DICTIONARY_DIR));
    VexiloHost::GuardedRecord info = VexiloHost::MakeImporterInfoRecord();
    if (Call(hostsdk::kSelectorInit, info.Argument(), 0) != hostsdk::kResultInitSucceeded)
        Fault("the plug-in did not initialise");
}

std::int32_t OpenAndDescribe(const std::uint8_t* data, std::size_t size)
{
    {
        // The inner block closes the stream, so the whole input is on disk before the plug-in
        // opens the path.
        std::ofstream out(sSession->file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Module::sStdExceptionAlertShown = false;
    Module::sOtherExceptionAlertShown = false;
    Tolvar::ClearShownAlerts();

    VexiloHost::OpenRequest open(sSession->path);
    std::int32_t answer = Call(hostsdk::kSelectorOpenFile, open.Result().Argument(), open.Record().Argument());
    CheckNoAlert("the open");
    CheckGuards(open.Record(), "open record");
    CheckGuards(open.Result(), "open result");
    void* importer = open.Importer();
    // The importer is needed by every later request, so a failed open goes straight to deleting
    // the file and its answer is returned.
    if (answer == hostsdk::kResultSuccess && importer) {
        VexiloHost::InfoRequest info(sSession->path);
        info.Record().Write<void*>(hostsdk::FileInfoRecord::kImporter, importer);
        info.Record().Write<std::uint8_t>(hostsdk::FileInfoRecord::kStopGrowingMonitor, 0);
        answer = Call(hostsdk::kSelectorGetInfo, info.Access().Argument(), info.Record().Argument());
        CheckNoAlert("the file information");
        CheckGuards(info.Access(), "file-access record");
        CheckGuards(info.Record(), "file-information record");
        // Reads from the container directly, so it runs even when the file information failed.
        // DecodeFrames needs the size and rate from the info record and runs only on success.
        ReadFrames(*static_cast<Vexilo::Vexilo*>(importer));
        if (answer == hostsdk::kResultSuccess)
            DecodeFrames(importer, info.Record());
        Call(hostsdk::kSelectorQuietFile, 0, hostsdk::AsArgument(importer));
        Call(hostsdk::kSelectorCloseFile, 0, hostsdk::AsArgument(importer));
        CheckNoAlert("the quiet and close");
    }
    std::error_code ignored;
    std::filesystem::remove(sSession->file, ignored);
    return answer;
}

}  // namespace VexiloFuzz
