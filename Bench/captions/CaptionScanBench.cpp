// A full closed-caption scan (selector 61, selector 62 until the end, selector
// 63) through the plug-in as the host loads it, on 3-hour 25 fps recordings with
// a caption packet in every frame: the 436M track in a body SID of its own, and
// frame-wrapped content packages of a 10 KB picture and a 436M element. The
// file is opened and described once; each iteration is one scan from the
// start. And the peak memory of the host tool's captions command on 1- and
// 3-hour files of both layouts, which must not grow with the clip.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CaptionBenchFile.h"
#include "ToolPeakMemory.h"
#include "commands/InfoCommand.h"
#include "commands/OpenCommand.h"
#include "hostsdk/CaptionRecords.h"
#include "hostsdk/Records.h"
#include "hostsdk/ResultCodes.h"
#include "hostsdk/Selectors.h"
#include "testhost/TestHost.h"

namespace {

using Layout = CaptionBenchFile::Layout;
namespace StartRecord = hostsdk::CaptionScanStartRecord;
namespace PacketRecord = hostsdk::CaptionPacketRecord;
namespace EndRecord = hostsdk::CaptionScanEndRecord;

VexiloHost::TestHost& Host()
{
    static std::unique_ptr<VexiloHost::TestHost> sHost = [] {
        auto host = std::make_unique<VexiloHost::TestHost>(std::string(VEXILO_BIN_DIR) + "/vexilo.so");
        host->Init();
        return host;
    }();
    return *sHost;
}

// The importer object of a file, opened and described once per process.
void* Described(const CaptionBenchFile& file)
{
    static std::map<std::string, void*> sImporters;
    void*& importer = sImporters[file.Path().string()];
    if (!importer) {
        const VexiloHost::OpenRun open = VexiloHost::OpenClip(Host(), file.Path().string());
        std::vector<std::string> problems;
        if (open.Opened() &&
            VexiloHost::RequestFileInfo(Host(), open.importer, file.Path().string(), problems).answer ==
                hostsdk::kResultSuccess)
            importer = open.importer;
    }
    return importer;
}

// One scan through plain records, as a host keeps them; the number of packets.
std::int64_t ScanOnce(void* importer, std::int64_t& duration)
{
    alignas(8) unsigned char start[StartRecord::kMinSize] = {};
    alignas(8) unsigned char next[PacketRecord::kMinSize] = {};
    alignas(8) unsigned char end[EndRecord::kMinSize] = {};
    std::vector<std::uint8_t> buffer(4096);
    hostsdk::WriteField<void*>(start, StartRecord::kImporter, importer);
    if (Host().Call(hostsdk::kSelectorInitiateAsyncClosedCaptionScan, 0, hostsdk::AsArgument(start)) !=
        hostsdk::kResultSuccess)
        return -1;
    void* scanner = hostsdk::ReadField<void*>(start, StartRecord::kScanner);
    duration = hostsdk::ReadField<std::int64_t>(start, StartRecord::kDuration);
    hostsdk::WriteField<void*>(next, PacketRecord::kImporter, importer);
    hostsdk::WriteField<void*>(next, PacketRecord::kScanner, scanner);
    hostsdk::WriteField<void*>(next, PacketRecord::kBuffer, buffer.data());
    std::int64_t packets = 0;
    for (;;) {
        hostsdk::WriteField<std::uint64_t>(next, PacketRecord::kBufferBytes, buffer.size());
        if (Host().Call(hostsdk::kSelectorGetNextClosedCaption, 0, hostsdk::AsArgument(next)) != hostsdk::kResultSuccess)
            break;
        ++packets;
    }
    hostsdk::WriteField<void*>(end, EndRecord::kImporter, importer);
    hostsdk::WriteField<void*>(end, EndRecord::kScanner, scanner);
    Host().Call(hostsdk::kSelectorCompleteAsyncClosedCaptionScan, 0, hostsdk::AsArgument(end));
    return packets;
}

void RunScan(benchmark::State& state, Layout layout)
{
    const CaptionBenchFile& file = CaptionBenchFile::Instance(layout);
    void* importer = Described(file);
    if (!importer) {
        state.SkipWithError("the file was not opened and described");
        return;
    }
    std::int64_t packets = 0, duration = 0;
    ScanOnce(importer, duration);  // pages in the cache
    for (auto _ : state) {
        packets = ScanOnce(importer, duration);
        if (packets != file.EditUnits()) {
            state.SkipWithError("the scan did not deliver a packet of every frame");
            return;
        }
    }
    state.counters["packets"] = static_cast<double>(packets);
    state.counters["packets_per_second"] =
        benchmark::Counter(static_cast<double>(packets) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_CaptionScanOwnBodySID(benchmark::State& state) { RunScan(state, Layout::kOwnBodySID); }
BENCHMARK(BM_CaptionScanOwnBodySID)->Unit(benchmark::kMillisecond);

void BM_CaptionScanFrameWrapped10KBPictures(benchmark::State& state) { RunScan(state, Layout::kFrameWrapped); }
BENCHMARK(BM_CaptionScanFrameWrapped10KBPictures)->Unit(benchmark::kMillisecond);

void BM_CaptionsToolPeakMemory(benchmark::State& state)
{
    const Layout layout = state.range(0) == 0 ? Layout::kOwnBodySID : Layout::kFrameWrapped;
    const std::int64_t units = state.range(1) * CaptionBenchFile::kOneHour;
    state.SetLabel(std::string(layout == Layout::kOwnBodySID ? "own body SID, " : "frame-wrapped, ") +
                   std::to_string(state.range(1)) + " h");
    const CaptionBenchFile& file = CaptionBenchFile::Instance(layout, units);
    double peak = 0;
    for (auto _ : state) {
        peak = HostToolPeakMegabytes({"captions", "--json", file.Path().string()});
        if (peak < 0) {
            state.SkipWithError("vexilo-host captions failed");
            return;
        }
    }
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_CaptionsToolPeakMemory)
    ->ArgsProduct({{0, 1}, {1, 3}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
