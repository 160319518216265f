// Reading a 1 GB clip-wrapped element in pieces: the resident memory must stay under
// 16 MB above what the process held before, because the library holds only the
// element's packet and a bounded read buffer, never the value.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "MXF/SDK/DataIO/FileDataSource.h"
#include "MXF/SDK/DataIO/MemoryDataSink.h"
#include "MXF/SDK/Essence/ClipWrappedElementReader.h"
#include "MXF/SDK/KLV/BER.h"
#include "MXF/SDK/MXFIO/Reader.h"
#include "MXF/SDK/Packs/PartitionPack.h"

namespace fs = std::filesystem;
using namespace MXF::SDK;

namespace {

constexpr std::uint64_t kClipBytes = 1ull << 30;

// Scans for the VmRSS line, whose number the kernel gives in kB; stoull skips the blanks before it
// and stops at the unit. Returns 0 when no such line is found.
std::uint64_t ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoull(line.substr(6));
    return 0;
}

// A header partition that carries its essence directly: one clip-wrapped BWF KLV of
// 1 GB of silence, stored as a sparse file.
fs::path MakeSparseClip()
{
    const fs::path path = fs::temp_directory_path() / ("vexilo_clip_" + std::to_string(getpid()) + ".mxf");
    DataIO::Memory::MemoryDataSink sink;
    Packs::PartitionPack pack;
    pack.setKind(Packs::kHeaderPartition);
    pack.setStatus(Packs::kOpenIncomplete);
    // The track described in the benchmark carries the same bodySID, so the two must change
    // together.
    pack.bodySID = 1;
    pack.serialize(sink);
    const Types::UniversalLabel key{0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x01,
                                    0x0d, 0x01, 0x03, 0x01, 0x16, 0x01, 0x02, 0x00};
    std::uint8_t header[16 + KLV::BER::kMaxSize];
    std::copy(key.data(), key.data() + 16, header);
    const std::size_t n = KLV::BER::encode(kClipBytes, header + 16, 9);
    sink.write(header, 16 + n);
    {
        // The inner block closes the stream, so the header bytes have reached the file before it
        // is resized.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(sink.data()), static_cast<std::streamsize>(sink.size()));
    }
    // Growing the file leaves a hole for the value, which reads back as zero bytes without being
    // written.
    fs::resize_file(path, sink.size() + kClipBytes);
    return path;
}

void ReadOneGigabyteClipInPieces(benchmark::State& state)
{
    const fs::path path = MakeSparseClip();
    // The vector is filled with zeros here, so its 1 MiB is already resident when the baseline is
    // taken and does not count as growth.
    std::vector<std::uint8_t> piece(1 << 20);
    std::uint64_t peakGrowthKiB = 0;
    std::uint64_t total = 0;
    for (auto _ : state) {
        // Taken before the source and the readers exist, so what they allocate counts as growth.
        const std::uint64_t before = ResidentKiB();
        DataIO::File::FileDataSource source(path.string());
        MXFIO::Reader2 reader(source, {});
        MXFIO::EssenceTrack track;
        track.kind = MXFIO::EssenceTrack::Kind::Sound;
        track.bodySID = 1;
        track.clipWrapped = true;
        track.editRate = {25, 1};
        track.sampleRate = {48000, 1};
        track.blockAlign = 6;
        MXFIO::ClipWrappedElementReader clip(reader, track, nullptr, nullptr);
        MXFIO::ElementRecord record;
        if (!clip.nextEditUnit(0, record)) {
            state.SkipWithError("no clip element");
            break;
        }
        auto& value = record.packet->value();
        for (std::uint64_t got; (got = value.read(piece.data(), piece.size())) > 0;) {
            total += got;
            // True when the total is a multiple of 64 MiB: if each read fills the 1 MiB piece, one
            // read in 64 is sampled, 16 times over the clip. This keeps the parsing of /proc from
            // weighing on the timing.
            if ((total & ((64u << 20) - 1)) == 0) {
                const std::uint64_t now = ResidentKiB();
                // Both values are unsigned, so the first test keeps a process that shrank from
                // showing a huge growth.
                if (now > before && now - before > peakGrowthKiB)
                    peakGrowthKiB = now - before;
            }
        }
    }
    fs::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(total));
    state.counters["rss_growth_MiB"] = static_cast<double>(peakGrowthKiB) / 1024.0;
    if (peakGrowthKiB > 16 * 1024)
        state.SkipWithError("resident memory grew by more than 16 MiB");
}

}  // namespace

BENCHMARK(ReadOneGigabyteClipInPieces)->Iterations(1)->Unit(benchmark::kMillisecond);
