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
#include "BenchHost.h"
#include "LongMxfFile.h"
#include "testhost/TestHost.h"
#include "testhost/VrastSuiteHost.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kLongFrames = 30000;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// The long file of the recipe; empty when ffmpeg cannot write it.
const fs::path& LongFile()
{
    static const fs::path sFile = LongMxfFile();
    return sFile;
}

const fs::path kHD422 = fs::path(VEXILO_MEDIA_DIR) / "mpeg2/mpeg2_422_longgop_1080i50_hd422.mxf";

VexiloHost::TestHost& Host() { return BenchHost(); }

// An opened and described clip whose frames are asked for with selector 47.
class Clip {
public:
    explicit Clip(const fs::path& file) : mPath(fs::absolute(file).u16string())
    {
        VexiloHost::TestHost& host = Host();
        VexiloHost::OpenRequest open(mPath);
        if (host.Call(hostsdk::kSelectorOpenFile, open.Result().Argument(), open.Record().Argument()) != 0)
            return;
        mImporter = open.Importer();
        VexiloHost::InfoRequest info(mPath);
        info.Record().Write<void*>(hostsdk::FileInfoRecord::kImporter, mImporter);
        info.Record().Write<std::uint8_t>(hostsdk::FileInfoRecord::kStopGrowingMonitor, 0);
        if (host.Call(hostsdk::kSelectorGetInfo, info.Access().Argument(), info.Record().Argument()) != 0)
            return;
        mWidth = info.Record().Read<std::uint32_t>(hostsdk::FileInfoRecord::kImageWidth);
        mHeight = info.Record().Read<std::uint32_t>(hostsdk::FileInfoRecord::kImageHeight);
        const auto numerator = info.Record().Read<std::uint32_t>(hostsdk::FileInfoRecord::kEditRateNumerator);
        const auto denominator = info.Record().Read<std::uint32_t>(hostsdk::FileInfoRecord::kEditRateDenominator);
        mTicks = numerator ? 254016000000LL * denominator / numerator : 0;
    }
    ~Clip()
    {
        if (!mImporter)
            return;
        Host().Call(hostsdk::kSelectorQuietFile, 0, hostsdk::AsArgument(mImporter));
        Host().Call(hostsdk::kSelectorCloseFile, 0, hostsdk::AsArgument(mImporter));
    }
    bool Ready() const { return mTicks > 0; }

    // One frame, disposed at once; false when none came.
    bool Frame(std::int64_t frame)
    {
        std::uint8_t format[hostsdk::FrameFormatRecord::kMinSize] = {};
        hostsdk::WriteField<std::uint32_t>(format, hostsdk::FrameFormatRecord::kWidth, mWidth);
        hostsdk::WriteField<std::uint32_t>(format, hostsdk::FrameFormatRecord::kHeight, mHeight);
        hostsdk::VrastHandle buffer = nullptr;
        std::uint8_t record[hostsdk::FrameRequestRecord::kMinSize] = {};
        hostsdk::WriteField<void*>(record, hostsdk::FrameRequestRecord::kImporter, mImporter);
        hostsdk::WriteField<std::int64_t>(record, hostsdk::FrameRequestRecord::kTime, frame * mTicks);
        hostsdk::WriteField<void*>(record, hostsdk::FrameRequestRecord::kFormat, format);
        hostsdk::WriteField<void*>(record, hostsdk::FrameRequestRecord::kResultHandle, &buffer);
        const std::int32_t answer = Host().Call(hostsdk::kSelectorGetSourceVideo, 0, hostsdk::AsArgument(record));
        if (buffer)
            VexiloHost::VrastSuiteHost::Table()->dispose(buffer);
        return answer == 0 && buffer;
    }

private:
    std::u16string mPath;
    void* mImporter = nullptr;
    std::uint32_t mWidth = 0;
    std::uint32_t mHeight = 0;
    std::int64_t mTicks = 0;
};

// libavcodec on the video packets of a file, one thread, no conversion.
class LibavDecoder {
public:
    explicit LibavDecoder(const fs::path& file)
    {
        if (avformat_open_input(&mFormat, file.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(mFormat, nullptr) < 0)
            return;
        mStream = av_find_best_stream(mFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (mStream < 0)
            return;
        const AVCodecParameters* parameters = mFormat->streams[mStream]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        mCodec = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(mCodec, parameters);
        mCodec->thread_count = 1;
        if (avcodec_open2(mCodec, codec, nullptr) < 0)
            return;
        mPacket = av_packet_alloc();
        mFrame = av_frame_alloc();
        mReady = true;
    }
    ~LibavDecoder()
    {
        for (AVPacket*& packet : mPackets)
            av_packet_free(&packet);
        av_frame_free(&mFrame);
        av_packet_free(&mPacket);
        avcodec_free_context(&mCodec);
        avformat_close_input(&mFormat);
    }
    bool Ready() const { return mReady; }

    // Reads the video packets that hold the first COUNT pictures, so that a
    // decode of them measures the codec alone.
    void ReadPackets(std::int64_t count)
    {
        while (static_cast<std::int64_t>(mPackets.size()) < count + 4 && av_read_frame(mFormat, mPacket) >= 0) {
            if (mPacket->stream_index == mStream)
                mPackets.push_back(av_packet_clone(mPacket));
            av_packet_unref(mPacket);
        }
    }
    // Decodes the packets read (from the codec's start); the pictures it gave.
    std::int64_t DecodePackets()
    {
        avcodec_flush_buffers(mCodec);
        std::int64_t decoded = 0;
        for (AVPacket* packet : mPackets)
            if (avcodec_send_packet(mCodec, packet) >= 0)
                while (avcodec_receive_frame(mCodec, mFrame) >= 0)
                    ++decoded;
        return decoded;
    }
    // Decodes the packets read as the plug-in's GOP decodes take them: each GOP
    // from its key frame without the B pictures shown before it, then the next
    // key frame and the B pictures shown before that one, the codec drained at
    // the end of each. The pictures given; each GOP's key frame is decoded twice.
    std::int64_t DecodePacketsAsGOPs()
    {
        std::vector<std::size_t> keys;
        for (std::size_t i = 0; i < mPackets.size(); ++i)
            if (mPackets[i]->flags & AV_PKT_FLAG_KEY)
                keys.push_back(i);
        const auto shownBefore = [&](std::size_t i, std::size_t key) {
            return mPackets[i]->pts != AV_NOPTS_VALUE && mPackets[key]->pts != AV_NOPTS_VALUE &&
                   mPackets[i]->pts < mPackets[key]->pts;
        };
        std::int64_t decoded = 0;
        for (std::size_t g = 0; g + 1 < keys.size(); ++g) {
            avcodec_flush_buffers(mCodec);
            const std::size_t key = keys[g];
            const std::size_t next = keys[g + 1];
            std::vector<std::size_t> order{key};
            for (std::size_t i = key + 1; i < next; ++i)
                if (!shownBefore(i, key))
                    order.push_back(i);
            order.push_back(next);
            for (std::size_t i = next + 1; i < mPackets.size() && shownBefore(i, next); ++i)
                order.push_back(i);
            for (const std::size_t i : order)
                if (avcodec_send_packet(mCodec, mPackets[i]) >= 0)
                    while (avcodec_receive_frame(mCodec, mFrame) >= 0)
                        ++decoded;
            avcodec_send_packet(mCodec, nullptr);
            while (avcodec_receive_frame(mCodec, mFrame) >= 0)
                ++decoded;
        }
        return decoded;
    }
    // Decodes from where the file stands until a picture of UNTILPTS.
    std::int64_t Decode(std::int64_t count, std::int64_t untilPts = -1)
    {
        std::int64_t decoded = 0;
        while (decoded < count && av_read_frame(mFormat, mPacket) >= 0) {
            if (mPacket->stream_index == mStream && avcodec_send_packet(mCodec, mPacket) >= 0) {
                while (avcodec_receive_frame(mCodec, mFrame) >= 0) {
                    ++decoded;
                    if (untilPts >= 0 && mFrame->pts >= untilPts) {
                        av_packet_unref(mPacket);
                        return decoded;
                    }
                }
            }
            av_packet_unref(mPacket);
        }
        return decoded;
    }
    // Seeks to the key frame at or before FRAME and decodes up to it.
    bool DecodeTo(std::int64_t frame)
    {
        const AVStream* stream = mFormat->streams[mStream];
        const std::int64_t pts = av_rescale_q(frame, av_inv_q(stream->r_frame_rate), stream->time_base);
        if (avformat_seek_file(mFormat, mStream, INT64_MIN, pts, pts, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        avcodec_flush_buffers(mCodec);
        return Decode(1 << 20, pts) > 0;
    }

private:
    AVFormatContext* mFormat = nullptr;
    AVCodecContext* mCodec = nullptr;
    AVPacket* mPacket = nullptr;
    AVFrame* mFrame = nullptr;
    int mStream = -1;
    bool mReady = false;
    std::vector<AVPacket*> mPackets;
};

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
            Clock::time_point start = Clock::now();
            Run(tool + " frames " + Quoted(file.string()) + " --range " + std::to_string(t) + "-" +
                std::to_string(t) + " --md5");
            plugin.push_back(Seconds(start));
            start = Clock::now();
            Run("ffmpeg -nostdin -v error -ss " + std::to_string(t / 25.0) + " -i " + Quoted(file.string()) +
                " -frames:v 1 -f null -");
            ffmpeg.push_back(Seconds(start));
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
            Clock::time_point start = Clock::now();
            if (!clip.Frame(t))
                state.SkipWithError("a frame did not come");
            plugin.push_back(Seconds(start));
            start = Clock::now();
            libav.DecodeTo(t);
            seek.push_back(Seconds(start));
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
            const Clock::time_point start = Clock::now();
            for (std::int64_t i = 0; i < kCount; ++i)
                clip.Frame(reverse ? kFirst + kCount - 1 - i : kFirst + i);
            (reverse ? backwards : forwards) += Seconds(start);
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
void Sequential(benchmark::State& state, const fs::path& file, std::int64_t frames)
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
            profiler.SetConditionalProfiling(true);
            profiler.SetProfilingVolume(6);
            const std::uint64_t before = GOPDecodes();
            const std::uint64_t picturesBefore = Quenza::StreamDecoder::PicturesDecoded();
            Clock::time_point start = Clock::now();
            for (std::int64_t i = 0; i < frames; ++i) {
                clip.Frame(i);
                if (i == 0)
                    firstFrameBest = std::min(firstFrameBest, Seconds(start));
            }
            pluginBest = std::min(pluginBest, Seconds(start));
            decodes = GOPDecodes() - before;
            streamPictures = Quenza::StreamDecoder::PicturesDecoded() - picturesBefore;
            profiler.SetConditionalProfiling(false);

            LibavDecoder libav(file);
            libav.ReadPackets(frames);
            start = Clock::now();
            libavPictures = libav.DecodePackets();
            libavBest = std::min(libavBest, Seconds(start));
            // After the whole decode, which is measured as it always was; this
            // one finds more of the packets in the caches, so its figures err
            // on the high side.
            start = Clock::now();
            gopShapedPictures = libav.DecodePacketsAsGOPs();
            gopShapedBest = std::min(gopShapedBest, Seconds(start));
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
                const Clock::time_point start = Clock::now();
                for (std::int64_t i = 0; i < frames; ++i)
                    clip.Frame(i);
                best = std::min(best, Seconds(start));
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
            Clock::time_point start = Clock::now();
            Run(tool);
            plugin.push_back(Seconds(start));
            start = Clock::now();
            Run("ffprobe -v error -show_streams " + file);
            ffprobe.push_back(Seconds(start));
        }
    }
    state.counters["plugin_ms"] = Median(plugin) * 1000;
    state.counters["ffprobe_ms"] = Median(ffprobe) * 1000;
    state.counters["ratio"] = Median(plugin) / Median(ffprobe);
}
BENCHMARK(BM_StartUp)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
