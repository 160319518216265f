// Frames of long-GOP MPEG-2 through the plug-in as a host asks for them, beside
// FFmpeg doing the same work: a random frame (whole processes, and in process
// after open and file information), stepping backwards against forwards,
// sequential decoding, the memory of decoding a whole long file, and start-up.
// The long file (20 minutes, 30,000 frames) is written with ffmpeg into the
// temporary folder when it is missing and kept there for later runs.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "Quenza/StreamDecoder.h"
#include "brellcore/debug/CodeProfiler.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/FrameRecords.h"
#include "hostsdk/Records.h"
#include "hostsdk/Selectors.h"
#include "hostsdk/VrastSuite.h"
#include "testhost/RecordBuilders.h"
#include "BenchClip.h"
#include "BenchHost.h"
#include "BenchTiming.h"
#include "LongMxfFile.h"
#include "testhost/TestHost.h"
#include "testhost/VrastSuiteHost.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kLongFrames = 30000;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// The shared 20-minute long-GOP file; empty when ffmpeg cannot write it.
const fs::path& LongFile()
{
    static const fs::path sFile = LongMxfFile();
    return sFile;
}

const fs::path kHD422 = fs::path(VEXILO_MEDIA_DIR) / "mpeg2/mpeg2_422_longgop_1080i50_hd422.mxf";

VexiloHost::TestHost& Host() { return BenchHost(); }

using Clip = BenchClip;
using LibavDecoder = BenchLibavDecoder;

std::vector<std::int64_t> SpreadFrames(std::int64_t duration, int count)
{
    std::vector<std::int64_t> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(duration * (2 * i + 1) / (2 * count) + i);  // at every place within a GOP
    return frames;
}

// One random frame in a whole process each: the host tool against ffmpeg.
void BM_RandomFrameWholeProcess(benchmark::State& state)
{
    const fs::path& file = LongFile();
    if (file.empty()) {
        state.SkipWithError("ffmpeg could not write the long file");
        return;
    }
    const std::string tool = std::string(VEXILO_BIN_DIR) + "/vexilo-host";
    std::vector<double> plugin;
    std::vector<double> ffmpeg;
    for (auto _ : state) {
        for (const std::int64_t t : SpreadFrames(kLongFrames, 10)) {
            BenchClock::time_point start = BenchClock::now();
            Run(tool + " frames " + Quoted(file.string()) + " --range " + std::to_string(t) + "-" +
                std::to_string(t) + " --md5");
            plugin.push_back(SecondsSince(start));
            start = BenchClock::now();
            Run("ffmpeg -nostdin -v error -ss " + std::to_string(t / 25.0) + " -i " + Quoted(file.string()) +
                " -frames:v 1 -f null -");
            ffmpeg.push_back(SecondsSince(start));
        }
    }
    state.counters["plugin_ms"] = Median(plugin) * 1000;
    state.counters["ffmpeg_ms"] = Median(ffmpeg) * 1000;
    state.counters["ratio"] = Median(plugin) / Median(ffmpeg);
}
BENCHMARK(BM_RandomFrameWholeProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

// One random frame in process after open and file information, against
// seeking and decoding to it with libavformat and libavcodec.
void BM_RandomFrameInProcess(benchmark::State& state)
{
    const fs::path& file = LongFile();
    if (file.empty()) {
        state.SkipWithError("ffmpeg could not write the long file");
        return;
    }
    Clip clip(file);
    LibavDecoder libav(file);
    if (!clip.Ready() || !libav.Ready()) {
        state.SkipWithError("the long file did not open");
        return;
    }
    std::vector<double> plugin;
    std::vector<double> seek;
    for (auto _ : state) {
        for (const std::int64_t t : SpreadFrames(kLongFrames, 10)) {
            Host().FrameCache().Reset();
            BenchClock::time_point start = BenchClock::now();
            if (!clip.Frame(t))
                state.SkipWithError("a frame did not come");
            plugin.push_back(SecondsSince(start));
            start = BenchClock::now();
            libav.DecodeTo(t);
            seek.push_back(SecondsSince(start));
        }
    }
    state.counters["plugin_ms"] = Median(plugin) * 1000;
    state.counters["libav_seek_ms"] = Median(seek) * 1000;
    state.counters["ratio"] = Median(plugin) / Median(seek);
}
BENCHMARK(BM_RandomFrameInProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

// 300 frames from the middle of the long file, forwards and then backwards,
// each pass on a fresh clip and an empty cache.
void BM_StepBackwardsAgainstForwards(benchmark::State& state)
{
    const fs::path& file = LongFile();
    if (file.empty()) {
        state.SkipWithError("ffmpeg could not write the long file");
        return;
    }
    constexpr std::int64_t kFirst = 15000;
    constexpr std::int64_t kCount = 300;
    double forwards = 0;
    double backwards = 0;
    for (auto _ : state) {
        for (const bool reverse : {false, true}) {
            Host().FrameCache().Reset();
            Clip clip(file);
            const BenchClock::time_point start = BenchClock::now();
            for (std::int64_t i = 0; i < kCount; ++i)
                clip.Frame(reverse ? kFirst + kCount - 1 - i : kFirst + i);
            (reverse ? backwards : forwards) += SecondsSince(start);
        }
    }
    state.counters["forwards_fps"] = kCount * state.iterations() / forwards;
    state.counters["backwards_fps"] = kCount * state.iterations() / backwards;
    state.counters["ratio"] = backwards / forwards;
}
BENCHMARK(BM_StepBackwardsAgainstForwards)->Iterations(3)->Unit(benchmark::kMillisecond);

std::uint64_t GOPDecodes()
{
    for (const brellcore::debug::ProfileDataLog* log : brellcore::debug::CodeProfilerManager::Instance().Logs())
        if (log->Name() == "Vexilo::DecodeGOP")
            return log->Count();
    return 0;
}

// Sequential frames through the plug-in against libavcodec on the same video
// packets, best of three each. The decoded pictures are those the stream
// decoders gave their codecs (a GOP decode that carries on from the one before
// does not decode its key frame again); for intra codings, which have no stream
// decoder, each frame and each GOP decode count one. Beside them, for the
// figures: libavcodec decoding the packets GOP by GOP as the plug-in does (the
// most the plug-in's rates can reach, its key frames decoded twice), and the
// plug-in's first frame of a pass (which sets up the file's frame reading).
void Sequential(benchmark::State& state, const fs::path& file, std::int64_t frames, bool warm = false)
{
    if (file.empty()) {
        state.SkipWithError("no file");
        return;
    }
    brellcore::debug::CodeProfilerManager& profiler = brellcore::debug::CodeProfilerManager::Instance();
    double pluginBest = 1e30;
    double libavBest = 1e30;
    double gopShapedBest = 1e30;
    double firstFrameBest = 1e30;
    std::uint64_t decodes = 0;
    std::uint64_t streamPictures = 0;
    std::int64_t libavPictures = 0;
    std::int64_t gopShapedPictures = 0;
    for (auto _ : state) {
        for (int pass = 0; pass < 3; ++pass) {
            Host().FrameCache().Reset();
            Clip clip(file);
            if (!clip.Ready()) {
                state.SkipWithError("the file did not open");
                return;
            }
            // The codec is opened before the clock starts, as libavcodec's is
            // below: one frame asked and the frame cache emptied again, so the
            // pass decodes every frame.
            if (warm) {
                clip.Frame(0);
                Host().FrameCache().Reset();
            }
            profiler.SetConditionalProfiling(true);
            profiler.SetProfilingVolume(6);
            const std::uint64_t before = GOPDecodes();
            const std::uint64_t picturesBefore = Quenza::StreamDecoder::PicturesDecoded();
            BenchClock::time_point start = BenchClock::now();
            for (std::int64_t i = 0; i < frames; ++i) {
                clip.Frame(i);
                if (i == 0)
                    firstFrameBest = std::min(firstFrameBest, SecondsSince(start));
            }
            pluginBest = std::min(pluginBest, SecondsSince(start));
            decodes = GOPDecodes() - before;
            streamPictures = Quenza::StreamDecoder::PicturesDecoded() - picturesBefore;
            profiler.SetConditionalProfiling(false);

            LibavDecoder libav(file);
            if (!libav.Ready()) {
                state.SkipWithError("libavformat could not open the file");
                return;
            }
            libav.ReadPackets(frames);
            start = BenchClock::now();
            libavPictures = libav.DecodePackets();
            libavBest = std::min(libavBest, SecondsSince(start));
            // After the whole decode, which is measured as it always was; this
            // one finds more of the packets in the caches, so its figures err
            // on the high side.
            start = BenchClock::now();
            gopShapedPictures = libav.DecodePacketsAsGOPs();
            gopShapedBest = std::min(gopShapedBest, SecondsSince(start));
        }
    }
    const double pluginFPS = frames / pluginBest;
    const double libavFPS = libavPictures / libavBest;
    state.counters["plugin_frames_per_s"] = pluginFPS;
    state.counters["libav_pictures_per_s"] = libavFPS;
    state.counters["delivered_ratio"] = pluginFPS / libavFPS;
    const double decoded = streamPictures > 0 ? static_cast<double>(streamPictures)
                                              : frames + static_cast<double>(decodes);
    state.counters["decoded_ratio"] = decoded / pluginBest / libavFPS;
    state.counters["gop_decodes"] = static_cast<double>(decodes);
    // The GOP-shaped decode's rates beside the whole decode's: the ceilings of
    // the two ratios above, frames counted as the plug-in delivers them.
    if (gopShapedPictures > 0 && decodes > 0) {
        const double gopFrames = static_cast<double>(gopShapedPictures) * frames / (frames + static_cast<double>(decodes));
        state.counters["gop_shaped_delivered_ratio"] = gopFrames / gopShapedBest / libavFPS;
        state.counters["gop_shaped_decoded_ratio"] = gopShapedPictures / gopShapedBest / libavFPS;
    }
    state.counters["first_frame_ms"] = firstFrameBest * 1000;
}

void BM_SequentialLongFile(benchmark::State& state) { Sequential(state, LongFile(), 3000); }
BENCHMARK(BM_SequentialLongFile)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SequentialHD422(benchmark::State& state) { Sequential(state, kHD422, 25); }
BENCHMARK(BM_SequentialHD422)->Iterations(1)->Unit(benchmark::kMillisecond);

// The other codings' sequential rates beside libavcodec's, measured the same way:
// long-GOP H.264, DNxHD and JPEG 2000 intra.
void BM_SequentialAVCLongGOP(benchmark::State& state)
{
    Sequential(state, fs::path(VEXILO_MEDIA_DIR) / "avc/h264_high_longgop_320x240.mxf", 24);
}
BENCHMARK(BM_SequentialAVCLongGOP)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same with the plug-in's codec opened before the clock starts: on a clip of
// 24 frames the codec's opening weighs as much as several pictures.
void BM_SequentialAVCLongGOPOpened(benchmark::State& state)
{
    Sequential(state, fs::path(VEXILO_MEDIA_DIR) / "avc/h264_high_longgop_320x240.mxf", 24, true);
}
BENCHMARK(BM_SequentialAVCLongGOPOpened)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SequentialDNxHD(benchmark::State& state)
{
    Sequential(state, fs::path(VEXILO_MEDIA_DIR) / "dnx/dnxhd36_1080p25_op1a.mxf", 25);
}
BENCHMARK(BM_SequentialDNxHD)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SequentialJPEG2000(benchmark::State& state)
{
    Sequential(state, fs::path(VEXILO_MEDIA_DIR) / "j2k/j2k_native_422_320x240.mxf", 25);
}
BENCHMARK(BM_SequentialJPEG2000)->Iterations(1)->Unit(benchmark::kMillisecond);

// DV frames pass through to the host undecoded: every frame of each DV file of
// the shared media asked for in order, best of three, as times real time (the
// host's own decoding is not counted).
void BM_DVPassThrough(benchmark::State& state)
{
    const char* const files[] = {"dv/dv25_pal_420.mxf", "dv/dv25_ntsc_411.mxf", "dv/dv50_pal.mxf",
                                 "dv/dvcprohd_1080i50.mxf"};
    double slowest = 1e30;
    for (auto _ : state) {
        for (const char* name : files) {
            Clip clip(fs::path(VEXILO_MEDIA_DIR) / name);
            if (!clip.Ready()) {
                state.SkipWithError(name);
                return;
            }
            const std::int64_t frames = 25;
            double best = 1e30;
            for (int pass = 0; pass < 3; ++pass) {
                Host().FrameCache().Reset();
                const BenchClock::time_point start = BenchClock::now();
                for (std::int64_t i = 0; i < frames; ++i)
                    clip.Frame(i);
                best = std::min(best, SecondsSince(start));
            }
            // 25 frames are one second of the PAL files and 0.83 s of the NTSC one,
            // so the figure never overstates.
            slowest = std::min(slowest, 1.0 / best);
        }
    }
    state.counters["times_real_time_slowest_file"] = slowest;
}
BENCHMARK(BM_DVPassThrough)->Iterations(1)->Unit(benchmark::kMillisecond);

int RunCapturingPeak(const std::string& command, long& peakKiB)
{
    const std::string line = std::string(VEXILO_BIN_DIR) + "/vexilo-peak-memory " + command + " 2>&1 >/dev/null";
    peakKiB = 0;
    std::FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        std::sscanf(buffer, "peak_kib %ld", &peakKiB);
    return ::pclose(pipe);
}

// Every frame of the long file through the host tool, with the default frame
// cache: the peak resident size of the whole process. The frames are not
// hashed: the tool's own unpacking for hashes is not the plug-in's memory.
void BM_WholeLongFileMemory(benchmark::State& state)
{
    const fs::path& file = LongFile();
    if (file.empty()) {
        state.SkipWithError("ffmpeg could not write the long file");
        return;
    }
    long peak = 0;
    for (auto _ : state)
        RunCapturingPeak(std::string(VEXILO_BIN_DIR) + "/vexilo-host frames " + Quoted(file.string()), peak);
    state.counters["peak_MB"] = peak / 1024.0;
}
BENCHMARK(BM_WholeLongFileMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Opening and describing a file in a whole process, against ffprobe.
void BM_StartUp(benchmark::State& state)
{
    const std::string file = Quoted((fs::path(VEXILO_MEDIA_DIR) / "mpeg2/mpeg2_420_longgop_320x240.mxf").string());
    const std::string tool = std::string(VEXILO_BIN_DIR) + "/vexilo-host info " + file;
    std::vector<double> plugin;
    std::vector<double> ffprobe;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            BenchClock::time_point start = BenchClock::now();
            Run(tool);
            plugin.push_back(SecondsSince(start));
            start = BenchClock::now();
            Run("ffprobe -v error -show_streams " + file);
            ffprobe.push_back(SecondsSince(start));
        }
    }
    state.counters["plugin_ms"] = Median(plugin) * 1000;
    state.counters["ffprobe_ms"] = Median(ffprobe) * 1000;
    state.counters["ratio"] = Median(plugin) / Median(ffprobe);
}
BENCHMARK(BM_StartUp)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
