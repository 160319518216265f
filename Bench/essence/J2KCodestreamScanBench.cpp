// The codestream scan of the JPEG 2000 field check over one 4096 x 2160 4:2:2
// 10-bit frame made by ffmpeg's encoder (target: under 1 ms). A progressive
// frame is scanned to its end; a frame of two field codestreams ends the scan
// where the second begins.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "essence/J2KCodestreamScan.h"

namespace {

// The encoder runs once, on the first call, and both benchmarks share the result. The vector is
// empty when ffmpeg fails, which callers must check before scanning.
const std::vector<std::uint8_t>& Frame()
{
    static const std::vector<std::uint8_t> sFrame = [] {
        // The process id in the name keeps two runs at the same time from overwriting or deleting
        // each other's frame.
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("vexilo-j2k-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const std::filesystem::path file = dir / "frame.j2k";
        const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=size=4096x2160:rate=25 -frames:v 1 "
                                    "-c:v jpeg2000 -pix_fmt yuv422p10le -format j2k '" +
                                    file.string() + "'";
        std::vector<std::uint8_t> bytes;
        if (std::system(command.c_str()) == 0) {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::error_code ignored;
        // The bytes are in memory and the stream is closed by now. The overload with an error code
        // does not throw when removal fails, so a leftover folder does not lose the frame.
        std::filesystem::remove_all(dir, ignored);
        return bytes;
    }();
    return sFrame;
}

void BM_ScanProgressiveFrame(benchmark::State& state)
{
    const std::vector<std::uint8_t>& frame = Frame();
    if (frame.empty()) {
        state.SkipWithError("ffmpeg could not make the frame");
        return;
    }
    for (auto _ : state) {
        // With a limit of 2 and only one codestream present, the count cannot stop early, so the
        // scan covers the whole frame.
        const std::size_t count = Vexilo::CountJ2KCodestreams(frame.data(), frame.size(), 2);
        if (count != 1)
            state.SkipWithError("the frame should hold one codestream");
        benchmark::DoNotOptimize(count);
    }
    // The full frame size counts for each iteration because the scan goes to the end. The
    // two-field benchmark sets no such rate, as its scan stops about halfway through the element.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
    state.counters["frame_MB"] = static_cast<double>(frame.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ScanProgressiveFrame)->Unit(benchmark::kMicrosecond);

void BM_ScanTwoFieldFrame(benchmark::State& state)
{
    std::vector<std::uint8_t> fields = Frame();
    if (fields.empty()) {
        state.SkipWithError("ffmpeg could not make the frame");
        return;
    }
    // Appends from the shared frame, not from the vector being grown, whose own iterators would
    // become invalid if it reallocated. Two equal codestreams back to back stand for the two
    // fields.
    fields.insert(fields.end(), Frame().begin(), Frame().end());
    for (auto _ : state) {
        const std::size_t count = Vexilo::CountJ2KCodestreams(fields.data(), fields.size(), 2);
        if (count != 2)
            state.SkipWithError("the element should hold two codestreams");
        benchmark::DoNotOptimize(count);
    }
    state.counters["element_MB"] = static_cast<double>(fields.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ScanTwoFieldFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
