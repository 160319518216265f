// Frames of the long MPEG-2 file through the asynchronous importer as a host
// playing it asks for them (16 requests in flight, in frame order, the decode
// queue's 4 workers), against the synchronous frame request one at a time and
// against libavcodec with 4 threads on the same video packets; and what 1,000
// requests cancelled while they run leave behind. The long file (20 minutes) is
// written with ffmpeg into the benchmarks' cache folder when it is missing. The
// pictures each path gives its codecs per frame delivered tell the pictures
// decoded twice (a GOP's key frame decoded again by the read after it).
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "BenchClip.h"
#include "BenchHost.h"
#include "BenchTiming.h"
#include "LongMxfFile.h"
#include "Lumvex/VrastBuffer.h"
#include "Quenza/StreamDecoder.h"
#include "Tevlon/DecodeRequest.h"
#include "Tolvar/AsyncFileReader.h"
#include "commands/AsyncFrames.h"
#include "hostsdk/FileRecords.h"
#include "hostsdk/FrameRecords.h"
#include "hostsdk/Records.h"
#include "hostsdk/Selectors.h"
#include "testhost/RecordBuilders.h"
#include "testhost/TestHost.h"
#include "testhost/VrastSuiteHost.h"

namespace {

namespace fs = std::filesystem;

VexiloHost::TestHost& Host() { return BenchHost(); }

constexpr std::int64_t kFrames = 3000;
constexpr int kInFlight = 16;
// The host's frame cache, the same in both runs: room for the frames in flight,
// the GOPs they fill and those read ahead, not for the whole run, so that both
// reuse the memory of the frames they handed out instead of one of them paying
// for fresh pages on every frame.
constexpr std::size_t kCacheFrames = 256;

void ResetFrameCache()
{
    Host().FrameCache().Reset();
    Host().FrameCache().SetCapacity(kCacheFrames);
}

const fs::path& LongFile()
{
    static const fs::path sFile = LongMxfFile();
    return sFile;
}

using Clip = BenchClip;

// libavcodec with THREADS threads over the video packets of the first COUNT
// pictures, read before the clock starts; the pictures per second it delivers.
double LibavRate(const fs::path& file, std::int64_t count, int threads)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0)
        return 0;
    avformat_find_stream_info(format, nullptr);
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    context->thread_count = threads;
    avcodec_open2(context, codec, nullptr);
    std::vector<AVPacket*> packets;
    AVPacket* packet = av_packet_alloc();
    while (static_cast<std::int64_t>(packets.size()) < count + 4 && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream)
            packets.push_back(av_packet_clone(packet));
        av_packet_unref(packet);
    }
    AVFrame* frame = av_frame_alloc();
    const BenchClock::time_point start = BenchClock::now();
    std::int64_t decoded = 0;
    for (AVPacket* p : packets) {
        if (avcodec_send_packet(context, p) >= 0)
            while (avcodec_receive_frame(context, frame) >= 0)
                ++decoded;
    }
    avcodec_send_packet(context, nullptr);
    while (avcodec_receive_frame(context, frame) >= 0)
        ++decoded;
    const double rate = std::min<std::int64_t>(decoded, count) / SecondsSince(start);
    av_frame_free(&frame);
    for (AVPacket*& p : packets)
        av_packet_free(&p);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return rate;
}

double AsyncRate(const fs::path& file, std::int64_t count, bool& allCame)
{
    ResetFrameCache();
    Clip clip(file);
    VexiloHost::AsyncSession async(Host(), clip.Importer());
    VexiloHost::AsyncFramesPlan plan;
    plan.inFlight = kInFlight;
    plan.ticksPerFrame = clip.Ticks();
    plan.format = {clip.Width(), clip.Height(), 0x66646162u};
    std::vector<std::int64_t> frames;
    for (std::int64_t i = 0; i < count; ++i)
        frames.push_back(i);
    std::int64_t came = 0;
    const BenchClock::time_point start = BenchClock::now();
    VexiloHost::RequestFramesAsynchronously(async, plan, frames, [&](std::size_t, hostsdk::VrastHandle frame) {
        came += frame ? 1 : 0;
    });
    const double rate = count / SecondsSince(start);
    allCame = came == count;
    return rate;
}

void BM_SequentialAsyncAgainstSyncAndLibav(benchmark::State& state)
{
    const fs::path& file = LongFile();
    if (file.empty()) {
        state.SkipWithError("ffmpeg could not write the long file");
        return;
    }
    double syncRate = 0, asyncRate = 0, libavRate = 0;
    std::uint64_t syncPictures = 0, asyncPictures = 0;
    bool allCame = true;
    for (auto _ : state) {
        for (int pass = 0; pass < 3; ++pass) {
            {
                ResetFrameCache();
                Clip clip(file);
                const std::uint64_t before = Quenza::StreamDecoder::PicturesDecoded();
                const BenchClock::time_point start = BenchClock::now();
                for (std::int64_t i = 0; i < kFrames; ++i)
                    clip.Frame(i);
                syncRate = std::max(syncRate, kFrames / SecondsSince(start));
                syncPictures += Quenza::StreamDecoder::PicturesDecoded() - before;
            }
            bool came = false;
            const std::uint64_t before = Quenza::StreamDecoder::PicturesDecoded();
            asyncRate = std::max(asyncRate, AsyncRate(file, kFrames, came));
            asyncPictures += Quenza::StreamDecoder::PicturesDecoded() - before;
            allCame = allCame && came;
            libavRate = std::max(libavRate, LibavRate(file, kFrames, 4));
        }
    }
    if (!allCame)
        state.SkipWithError("some asynchronous frames never came");
    state.counters["sync_frames_per_s"] = syncRate;
    state.counters["async_frames_per_s"] = asyncRate;
    state.counters["libav4_frames_per_s"] = libavRate;
    state.counters["async_over_sync"] = asyncRate / syncRate;
    state.counters["async_over_libav4"] = asyncRate / libavRate;
    state.counters["sync_pictures_per_frame"] = static_cast<double>(syncPictures) / (3 * kFrames);
    state.counters["async_pictures_per_frame"] = static_cast<double>(asyncPictures) / (3 * kFrames);
}
BENCHMARK(BM_SequentialAsyncAgainstSyncAndLibav)->Iterations(1)->Unit(benchmark::kMillisecond);

std::size_t OpenDescriptors()
{
    std::size_t n = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++n;
        ::closedir(dir);
    }
    return n;
}

// 1,000 requests, each cancelled while it runs; what is left once they ended.
void BM_ThousandCancelledRequests(benchmark::State& state)
{
    const fs::path& file = LongFile();
    if (file.empty()) {
        state.SkipWithError("no long file");
        return;
    }
    Host().FrameCache().Reset();
    Clip clip(file);
    const std::size_t requestsBefore = TVL::LiveDecodeRequestCount();
    const std::size_t descriptorsBefore = OpenDescriptors();
    double seconds = 0;
    for (auto _ : state) {
        VexiloHost::AsyncSession async(Host(), clip.Importer());
        const VexiloHost::AsyncSession::Format format{clip.Width(), clip.Height(), 0x66646162u};
        std::mt19937 random(1);
        const BenchClock::time_point start = BenchClock::now();
        for (int i = 0; i < 1000; ++i) {
            const std::int64_t time = static_cast<std::int64_t>(random() % 30000) * clip.Ticks();
            async.Initiate(time, format);
            async.Cancel(time, format);
        }
        async.Flush();
        seconds = SecondsSince(start);
    }
    const LMX::LiveCounts live = LMX::Counts();
    state.counters["requests_left"] = static_cast<double>(TVL::LiveDecodeRequestCount() - requestsBefore);
    state.counters["reads_left"] = static_cast<double>(Tolvar::AsyncFileReader::LiveReadCount());
    state.counters["descriptors_over_before"] =
        static_cast<double>(OpenDescriptors()) - static_cast<double>(descriptorsBefore);
    state.counters["buffers_beyond_cache"] = static_cast<double>(live.frameBuffers + live.rawBuffers) -
                                             static_cast<double>(Host().FrameCache().Stats().entries);
    state.counters["flush_ms"] = seconds * 1000;
}
BENCHMARK(BM_ThousandCancelledRequests)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
