// Sequential frames of the intra codings through the plug-in as a host asks for
// them, beside libavcodec decoding the same video packets in the same process:
// one thread each, no conversion on libavcodec's side, best of three passes.
// Each pass opens the clip anew and starts with an empty frame cache; the
// delivered ratio is the plug-in's frames per second over libavcodec's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "BenchClip.h"
#include "BenchHost.h"
#include "BenchTiming.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/FrameRecords.h"
#include "hostsdk/Records.h"
#include "hostsdk/Selectors.h"
#include "hostsdk/VrastSuite.h"
#include "testhost/RecordBuilders.h"
#include "testhost/TestHost.h"
#include "testhost/VrastSuiteHost.h"

namespace {

namespace fs = std::filesystem;

void Sequential(benchmark::State& state, const char* name, std::int64_t frames)
{
    const fs::path file = fs::path(VEXILO_MEDIA_DIR) / name;
    double pluginBest = 1e30;
    double libavBest = 1e30;
    std::int64_t pictures = 0;
    for (auto _ : state) {
        for (int pass = 0; pass < 3; ++pass) {
            BenchHost().FrameCache().Reset();
            BenchClip clip(file);
            BenchLibavDecoder libav(file);
            libav.ReadPackets(frames);
            if (!clip.Ready() || !libav.Ready()) {
                state.SkipWithError("the file did not open");
                return;
            }
            BenchClock::time_point start = BenchClock::now();
            for (std::int64_t i = 0; i < frames; ++i)
                if (!clip.Frame(i)) {
                    state.SkipWithError("a frame did not come");
                    return;
                }
            pluginBest = std::min(pluginBest, SecondsSince(start));
            start = BenchClock::now();
            pictures = libav.DecodePackets();
            libavBest = std::min(libavBest, SecondsSince(start));
        }
    }
    const double pluginFPS = frames / pluginBest;
    const double libavFPS = pictures / libavBest;
    state.counters["plugin_frames_per_s"] = pluginFPS;
    state.counters["libav_pictures_per_s"] = libavFPS;
    state.counters["delivered_ratio"] = pluginFPS / libavFPS;
}

void BM_IntraDNxHDOPAtom(benchmark::State& state) { Sequential(state, "dnx/dnxhd36_1080p25_opatom.mxf", 25); }
BENCHMARK(BM_IntraDNxHDOPAtom)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IntraDNxHRLB(benchmark::State& state) { Sequential(state, "dnx/dnxhr_lb_640x360.mxf", 25); }
BENCHMARK(BM_IntraDNxHRLB)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IntraAVCIntra100(benchmark::State& state) { Sequential(state, "avc/avc_intra100_1080i50.mxf", 25); }
BENCHMARK(BM_IntraAVCIntra100)->Iterations(1)->Unit(benchmark::kMillisecond);

// Into "v211" by a bicubic conversion from 8-bit 4:2:0, which libavcodec's rate
// does not include.
void BM_IntraAVCIntra50(benchmark::State& state) { Sequential(state, "avc/avc_intra50_1080i50.mxf", 25); }
BENCHMARK(BM_IntraAVCIntra50)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IntraD10IMX30(benchmark::State& state) { Sequential(state, "d10/d10_imx30_625.mxf", 25); }
BENCHMARK(BM_IntraD10IMX30)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IntraD10IMX50(benchmark::State& state) { Sequential(state, "d10/d10_imx50_525.mxf", 30); }
BENCHMARK(BM_IntraD10IMX50)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IntraJPEG2000TenBit(benchmark::State& state)
{
    Sequential(state, "j2k/j2k_openjpeg_422_10bit_320x240.mxf", 25);
}
BENCHMARK(BM_IntraJPEG2000TenBit)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
