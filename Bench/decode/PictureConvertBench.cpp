// The direct 8-bit 4:2:0 to "v211" conversion beside libswscale's bicubic
// conversion of the same picture to 10-bit 4:2:2, which the picture writer ran
// before and then packed (so the ratio leaves the packing out, in swscale's
// favour): best of seven rounds of 50 pictures each, side by side in one run.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "ChromaTaps.h"
#include "V211From420.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The range arguments give width and height, and both conversions read the same source planes.
// Each counter is the mean time per picture of the fastest round, so swscale_over_direct above 1
// means the direct path was quicker: 300 us against 100 us gives 3.
void Convert420(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    constexpr int kPictures = 50;
    constexpr int kRounds = 7;

    AVFrame* in = av_frame_alloc();
    in->format = AV_PIX_FMT_YUV420P;
    in->width = width;
    in->height = height;
    av_frame_get_buffer(in, 0);
    // The fixed seed gives the same noise on every run, so runs can be compared.
    std::mt19937 random(7);
    // Chroma planes have half the rows, rounded up, so 1080 luma rows go with 540. Rows are filled
    // to linesize rather than width, which leaves no padding byte uninitialised.
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < (p ? (height + 1) / 2 : height); ++y)
            for (int x = 0; x < in->linesize[p]; ++x)
                in->data[p][y * in->linesize[p] + x] = static_cast<std::uint8_t>(random());
    AVFrame* scratch = av_frame_alloc();
    scratch->format = AV_PIX_FMT_YUV422P10LE;
    scratch->width = width;
    scratch->height = height;
    av_frame_get_buffer(scratch, 0);
    SwsContext* scaler = sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_YUV422P10LE,
                                        SWS_BICUBIC, nullptr, nullptr, nullptr);
    const int* matrix = sws_getCoefficients(SWS_CS_ITU709);
    // The same matrix and the same limited range on both sides keep colour conversion out of
    // swscale's work, leaving the chroma resampling and the change of depth. Brightness 0 with
    // contrast and saturation at 1 << 16, which is 1.0 in 16.16 fixed point, changes nothing.
    sws_setColorspaceDetails(scaler, matrix, 0, matrix, 0, 0, 1 << 16, 1 << 16);

    Quenza::ChromaTaps taps;
    Quenza::MakeChromaTaps(height, taps);
    Quenza::Planes420 picture;
    // The planes are borrowed, not copied, so the source frame has to live until the last
    // conversion is done.
    for (int p = 0; p < 3; ++p) {
        picture.data[p] = in->data[p];
        picture.stride[p] = in->linesize[p];
    }
    picture.width = width;
    picture.height = height;
    // Eight bytes for each pair of pixels, an odd width rounded up to a whole pair: 1920 pixels
    // give 960 pairs and 7680 bytes.
    const std::ptrdiff_t rowBytes = 8 * static_cast<std::ptrdiff_t>((width + 1) / 2);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(rowBytes) * height);
    const Quenza::VectorSet set = Quenza::BestVectorSet();

    double direct = 1e30;
    double scaled = 1e30;
    for (auto _ : state) {
        // The two conversions alternate round by round, so a slow spell of the machine tends to
        // touch both, and the minimum drops the disturbed rounds.
        for (int round = 0; round < kRounds; ++round) {
            Clock::time_point start = Clock::now();
            for (int i = 0; i < kPictures; ++i)
                Quenza::WriteV211From420(picture, 0, taps, out.data(), rowBytes, set);
            benchmark::DoNotOptimize(out.data());
            direct = std::min(direct, SecondsSince(start) / kPictures);
            start = Clock::now();
            for (int i = 0; i < kPictures; ++i)
                sws_scale(scaler, in->data, in->linesize, 0, height, scratch->data, scratch->linesize);
            benchmark::DoNotOptimize(scratch->data[0]);
            scaled = std::min(scaled, SecondsSince(start) / kPictures);
        }
    }
    state.counters["direct_us"] = direct * 1e6;
    state.counters["swscale_us"] = scaled * 1e6;
    state.counters["swscale_over_direct"] = scaled / direct;
    state.counters["avx2"] = set == Quenza::VectorSet::AVX2 ? 1 : 0;

    sws_freeContext(scaler);
    av_frame_free(&scratch);
    av_frame_free(&in);
}
// One iteration is enough because the rounds inside do the repeating: 7 times 50 makes 350
// pictures for each conversion at each size.
BENCHMARK(Convert420)->Args({320, 240})->Args({1920, 1080})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
