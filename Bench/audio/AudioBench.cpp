// The audio of the 20-minute long-GOP file through the plug-in as the host
// loads it: all of it in a process of its own beside ffmpeg decoding the same
// track, random one-second reads in process, and the memory the reads keep.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "LongMxfFile.h"
#include "ToolPeakMemory.h"
#include "commands/OpenCommand.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/Selectors.h"
#include "brellcore/text/Unicode.h"
#include "testhost/AudioRequest.h"
#include "testhost/FileInfoReport.h"
#include "testhost/RecordBuilders.h"
#include "BenchHost.h"
#include "BenchTiming.h"
#include "testhost/TestHost.h"
#include "testhost/VrastCacheSuiteHost.h"

namespace {

namespace fs = std::filesystem;

const fs::path& LongFile()
{
    static const fs::path sFile = LongMxfFile();
    return sFile;
}

VexiloHost::TestHost& Host() { return BenchHost(); }

// vexilo-host reading and normalising all the audio into its channel buffers
// and a WAV on /dev/null, beside ffmpeg decoding the same track to floats;
// whole processes, the file in the page cache, the medians of the iterations.
void BM_WholeTrackAgainstFfmpeg(benchmark::State& state)
{
    const fs::path& file = LongFile();
    if (file.empty()) {
        state.SkipWithError("the long file could not be made (is ffmpeg installed?)");
        return;
    }
    const std::vector<std::string> ours = {std::string(VEXILO_BIN_DIR) + "/vexilo-host", "audio", file.string(),
                                           "--out", "/dev/null"};
    const std::vector<std::string> theirs = {"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-map", "0:a",
                                             "-f", "f32le", "-y", "/dev/null"};
    if (RunSeconds(ours) < 0 || RunSeconds(theirs) < 0) {
        state.SkipWithError("vexilo-host or ffmpeg failed");
        return;
    }
    std::vector<double> oursSeconds, theirSeconds;
    for (auto _ : state) {
        oursSeconds.push_back(RunSeconds(ours));
        theirSeconds.push_back(RunSeconds(theirs));
    }
    const double a = Median(oursSeconds), b = Median(theirSeconds);
    state.counters["vexilo_ms"] = a * 1000;
    state.counters["ffmpeg_ms"] = b * 1000;
    state.counters["ratio"] = b > 0 ? a / b : 0;
    state.counters["x_realtime"] = a > 0 ? 1200.0 / a : 0;
}
BENCHMARK(BM_WholeTrackAgainstFfmpeg)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The clip opened once, described, and kept for the run: a fresh importer.
struct OpenedClip {
    void* importer = nullptr;
    VexiloHost::FileInfoReport info;
};

OpenedClip OpenLongFile()
{
    OpenedClip clip;
    VexiloHost::TestHost& host = Host();
    const VexiloHost::OpenRun open = VexiloHost::OpenClip(host, LongFile().string());
    clip.importer = open.importer;
    if (!clip.importer)
        return clip;
    VexiloHost::InfoRequest info(brellcore::text::UTF8to16(LongFile().string()));
    info.Record().Write<void*>(hostsdk::FileInfoRecord::kImporter, clip.importer);
    info.Record().Write<std::uint8_t>(hostsdk::FileInfoRecord::kStopGrowingMonitor, 0);
    const std::int32_t answer = host.Call(hostsdk::kSelectorGetInfo, info.Access().Argument(), info.Record().Argument());
    clip.info = VexiloHost::ReadFileInfoReport(info.Record(), answer);
    return clip;
}

// One-second reads (48,000 frames) at uniform positions, fixed seed.
void BM_RandomOneSecondReads(benchmark::State& state)
{
    if (LongFile().empty()) {
        state.SkipWithError("the long file could not be made (is ffmpeg installed?)");
        return;
    }
    VexiloHost::VrastCacheSuiteHost::Instance().Reset();
    const OpenedClip clip = OpenLongFile();
    if (!clip.importer || !clip.info.hasAudio) {
        state.SkipWithError("the long file has no audio the plug-in reports");
        return;
    }
    constexpr std::uint32_t kSecond = 48000;
    VexiloHost::AudioRequest request(clip.info.audioChannels, kSecond);
    std::mt19937_64 random(1);
    std::uniform_int_distribution<std::int64_t> place(0, clip.info.audioSamples - kSecond);
    for (auto _ : state) {
        if (request.Ask(Host(), clip.importer, place(random), kSecond) != 0) {
            state.SkipWithError("a read failed");
            break;
        }
    }
    state.counters["reads_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    VexiloHost::CloseClip(Host(), clip.importer);
}
BENCHMARK(BM_RandomOneSecondReads)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

// Heap bytes in use now, in KiB: what the plug-in and the host keep allocated
// (resident pages of the process that later reads reuse do not hide it).
long HeapInUseKiB() { return static_cast<long>(mallinfo2().uordblks / 1024); }

// What the reads keep beside the host's own channel buffers, for requests of 1
// to 48,000 frames from all over the clip, with the test host's frame cache at
// its default bound (64 entries: at most 64 blocks of 32,768 frames); and the
// peak resident size of the whole host tool reading all of it.
void BM_MemoryOfReads(benchmark::State& state)
{
    if (LongFile().empty()) {
        state.SkipWithError("the long file could not be made (is ffmpeg installed?)");
        return;
    }
    double peakMB = 0, toolPeakMB = 0;
    for (auto _ : state) {
        VexiloHost::VrastCacheSuiteHost::Instance().Reset();
        const long before = HeapInUseKiB();
        const OpenedClip clip = OpenLongFile();
        if (!clip.importer || !clip.info.hasAudio) {
            state.SkipWithError("the long file has no audio the plug-in reports");
            return;
        }
        const std::uint32_t sizes[] = {1, 7, 100, 1920, 32768, 48000};
        std::mt19937_64 random(2);
        long peak = 0;
        for (const std::uint32_t size : sizes) {
            VexiloHost::AudioRequest request(clip.info.audioChannels, size);
            const long buffers = static_cast<long>(size) * clip.info.audioChannels * 4 / 1024;
            std::uniform_int_distribution<std::int64_t> place(0, clip.info.audioSamples - size);
            // Runs from random places, so that blocks all over the clip are made and filed.
            for (int run = 0; run < 200; ++run) {
                std::int64_t at = place(random);
                for (int k = 0; k < 20 && at + size <= clip.info.audioSamples; ++k, at += size)
                    request.Ask(Host(), clip.importer, at, size);
                peak = std::max(peak, HeapInUseKiB() - before - buffers);
            }
        }
        VexiloHost::CloseClip(Host(), clip.importer);
        VexiloHost::VrastCacheSuiteHost::Instance().Reset();
        peakMB = std::max(peakMB, peak / 1024.0);
        toolPeakMB = HostToolPeakMegabytes({"audio", LongFile().string(), "--out", "/dev/null"});
    }
    state.counters["reads_heap_MB"] = peakMB;
    state.counters["tool_peak_MB"] = toolPeakMB;
    state.counters["cache_bound_entries"] = static_cast<double>(VexiloHost::VrastCacheSuiteHost::kDefaultCapacity);
}
BENCHMARK(BM_MemoryOfReads)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
