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

#include "BenchHost.h"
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
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// An opened and described clip whose frames are asked for with selector 47 at
// the clip's own size and format.
class Clip {
public:
    explicit Clip(const fs::path& file) : mPath(fs::absolute(file).u16string())
    {
        VexiloHost::TestHost& host = BenchHost();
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
        BenchHost().Call(hostsdk::kSelectorQuietFile, 0, hostsdk::AsArgument(mImporter));
        BenchHost().Call(hostsdk::kSelectorCloseFile, 0, hostsdk::AsArgument(mImporter));
    }
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;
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
        const std::int32_t answer =
            BenchHost().Call(hostsdk::kSelectorGetSourceVideo, 0, hostsdk::AsArgument(record));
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

// libavcodec on the first video packets of a file, read before the clock starts.
class LibavDecoder {
public:
    LibavDecoder(const fs::path& file, std::int64_t count)
    {
        if (avformat_open_input(&mFormat, file.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(mFormat, nullptr) < 0)
            return;
        const int stream = av_find_best_stream(mFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream < 0)
            return;
        const AVCodecParameters* parameters = mFormat->streams[stream]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        mCodec = avcodec_alloc_context3(codec);
        if (!mCodec || avcodec_parameters_to_context(mCodec, parameters) < 0)
            return;
        mCodec->thread_count = 1;
        if (avcodec_open2(mCodec, codec, nullptr) < 0)
            return;
        mFrame = av_frame_alloc();
        AVPacket* packet = av_packet_alloc();
        while (static_cast<std::int64_t>(mPackets.size()) < count && av_read_frame(mFormat, packet) >= 0) {
            if (packet->stream_index == stream)
                mPackets.push_back(av_packet_clone(packet));
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        mReady = mFrame && !mPackets.empty();
    }
    ~LibavDecoder()
    {
        for (AVPacket*& packet : mPackets)
            av_packet_free(&packet);
        av_frame_free(&mFrame);
        avcodec_free_context(&mCodec);
        avformat_close_input(&mFormat);
    }
    LibavDecoder(const LibavDecoder&) = delete;
    LibavDecoder& operator=(const LibavDecoder&) = delete;
    bool Ready() const { return mReady; }

    // Decodes the packets read, the remaining pictures drained; the pictures it gave.
    std::int64_t Decode()
    {
        std::int64_t decoded = 0;
        for (AVPacket* packet : mPackets)
            if (avcodec_send_packet(mCodec, packet) >= 0)
                while (avcodec_receive_frame(mCodec, mFrame) >= 0)
                    ++decoded;
        avcodec_send_packet(mCodec, nullptr);
        while (avcodec_receive_frame(mCodec, mFrame) >= 0)
            ++decoded;
        return decoded;
    }

private:
    AVFormatContext* mFormat = nullptr;
    AVCodecContext* mCodec = nullptr;
    AVFrame* mFrame = nullptr;
    std::vector<AVPacket*> mPackets;
    bool mReady = false;
};

void Sequential(benchmark::State& state, const char* name, std::int64_t frames)
{
    const fs::path file = fs::path(VEXILO_MEDIA_DIR) / name;
    double pluginBest = 1e30;
    double libavBest = 1e30;
    std::int64_t pictures = 0;
    for (auto _ : state) {
        for (int pass = 0; pass < 3; ++pass) {
            BenchHost().FrameCache().Reset();
            Clip clip(file);
            LibavDecoder libav(file, frames);
            if (!clip.Ready() || !libav.Ready()) {
                state.SkipWithError("the file did not open");
                return;
            }
            Clock::time_point start = Clock::now();
            for (std::int64_t i = 0; i < frames; ++i)
                if (!clip.Frame(i)) {
                    state.SkipWithError("a frame did not come");
                    return;
                }
            pluginBest = std::min(pluginBest, Seconds(start));
            start = Clock::now();
            pictures = libav.Decode();
            libavBest = std::min(libavBest, Seconds(start));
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
