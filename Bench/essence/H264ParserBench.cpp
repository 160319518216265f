// Sequence parameter set parses: the first set of each AVC file of the shared
// media in turn, 10,000 parses an iteration (the target is under 10 ms for
// them); the same over the AVC-Intra templates, whose sets all carry scaling
// lists; and the classification of a whole AVC-Intra 100 frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "essence/AVCStreamClassification.h"
#include "essence/AvcParameterSetTemplates.h"
#include "essence/H264Parser.h"

namespace {

namespace fs = std::filesystem;

// Returns at most count bytes from the start of the file. A shorter file gives a shorter vector,
// and a file that cannot be opened gives an empty one, since gcount is then 0.
std::vector<std::uint8_t> ReadStart(const fs::path& path, std::size_t count)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(count);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The bytes after the NAL header of the first set in the bytes, up to the next start code.
std::vector<std::uint8_t> FirstSet(const std::vector<std::uint8_t>& bytes)
{
    // The match needs the four-byte start code and exactly the header byte 0x67, which is NAL type
    // 7 with a reference value of 3.
    const std::uint8_t sps[] = {0, 0, 0, 1, 0x67};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(sps), std::end(sps));
    if (at == bytes.end())
        return {};
    const std::uint8_t next[] = {0, 0, 1};
    // The search starts past the five matched bytes, or it could not move beyond this set's own
    // start code. A following four-byte start code is matched from its second zero, so its first
    // zero stays at the end of the set. With no further start code the set runs to the end of the
    // bytes.
    const auto end = std::search(at + 5, bytes.end(), std::begin(next), std::end(next));
    return std::vector<std::uint8_t>(at + 5, end);
}

// Built on the first call and kept for the process. A file that is missing or holds no match adds
// nothing, so the list can be shorter than the file list, or empty, which TenThousandParses
// reports.
const std::vector<std::vector<std::uint8_t>>& MediaSets()
{
    static const std::vector<std::vector<std::uint8_t>> sSets = [] {
        std::vector<std::vector<std::uint8_t>> sets;
        const fs::path media(VEXILO_MEDIA_DIR);
        for (const char* file : {"avc/avc_intra50_1080i50.mxf", "avc/avc_intra100_1080i50.mxf",
                                 "avc/h264_high422_intra_10bit_320x240.mxf", "avc/h264_high_longgop_320x240.mxf",
                                 "avc/h264_hdr_pq_tagged_320x240.mxf"}) {
            // Only the first 65,536 bytes are searched, so a set that starts later in the file is
            // not found.
            std::vector<std::uint8_t> set = FirstSet(ReadStart(media / file, 1 << 16));
            if (!set.empty())
                sets.push_back(std::move(set));
        }
        return sets;
    }();
    return sSets;
}

const std::vector<std::vector<std::uint8_t>>& TemplateSets()
{
    static const std::vector<std::vector<std::uint8_t>> sSets = [] {
        std::vector<std::vector<std::uint8_t>> sets;
        // An index for which no template is made is passed over, so positions in the result need
        // not equal table indices.
        for (std::int32_t index = 0; index < Vexilo::kAvcParameterSetTableSize; ++index) {
            if (const auto block = Vexilo::MakeAvcParameterSetTemplate(index)) {
                // Copies a fixed 256 bytes, so each template's buffer must hold at least that
                // many.
                const std::vector<std::uint8_t> bytes(block->Buffer(), block->Buffer() + 256);
                sets.push_back(FirstSet(bytes));
            }
        }
        return sets;
    }();
    return sSets;
}

// Goes round the sets by remainder, so with 5 sets each is parsed 2,000 times an iteration. The
// sets are built while the caller evaluates its argument, which keeps file reading out of the
// timing.
void TenThousandParses(benchmark::State& state, const std::vector<std::vector<std::uint8_t>>& sets)
{
    if (sets.empty()) {
        state.SkipWithError("no sets");
        return;
    }
    Vexilo::H264Parser parser;
    std::int64_t parsed = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            const std::vector<std::uint8_t>& set = sets[static_cast<std::size_t>(i) % sets.size()];
            // Results are summed rather than tested one by one, which relies on a successful parse
            // counting as 1.
            parsed += parser.ParseSPS(set.data(), static_cast<std::int32_t>(set.size()));
        }
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["sets"] = static_cast<double>(sets.size());
    // Checked once after the timed loop: over 3 iterations the sum must be 30,000, and a single
    // failed parse leaves 29,999.
    if (parsed != static_cast<std::int64_t>(state.iterations()) * 10000)
        state.SkipWithError("a set did not parse");
}
void BM_TenThousandSPSParsesOfTheMedia(benchmark::State& state) { TenThousandParses(state, MediaSets()); }
BENCHMARK(BM_TenThousandSPSParsesOfTheMedia)->Unit(benchmark::kMillisecond);

void BM_TenThousandSPSParsesOfTheTemplates(benchmark::State& state) { TenThousandParses(state, TemplateSets()); }
BENCHMARK(BM_TenThousandSPSParsesOfTheTemplates)->Unit(benchmark::kMillisecond);

void BM_ClassifyAvcIntra100Frame(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = ReadStart(fs::path(VEXILO_MEDIA_DIR) / "avc/avc_intra100_1080i50.mxf", 1 << 20);
    // An access unit delimiter with its start code marks where a frame begins; the container's own
    // bytes before it are left out.
    const std::uint8_t delimiter[] = {0, 0, 0, 1, 0x09, 0x10};
    const auto first = std::search(bytes.begin(), bytes.end(), std::begin(delimiter), std::end(delimiter));
    if (first == bytes.end()) {
        state.SkipWithError("no frame in the media");
        return;
    }
    const std::vector<std::uint8_t> frame(first, std::min(bytes.end(), first + 568832));
    // Reading, searching and copying are finished here, so the loop times the classification
    // alone.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Vexilo::ClassifyAVCStream(frame.data(), static_cast<std::int32_t>(frame.size()), false, nullptr));
}
BENCHMARK(BM_ClassifyAvcIntra100Frame)->Unit(benchmark::kMicrosecond);

}  // namespace
