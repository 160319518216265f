// The partition scanner on a sparse 100 GB file without a Random Index Pack:
// header, a body partition every GiB, the last one 700 KB before the end.
// Reported: bytes read through the data source per scan and the time per scan.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "SparseBenchFile.h"
#include "brellcore/debug/DebugDatabase.h"
#include "index/PartitionScanner.h"

namespace {

constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;
constexpr std::uint64_t kFileSize = 100 * kGiB;

// The packs are built by hand: a 16-byte key, a 4-byte length, then the value. The length 0x58
// promises 88 value bytes, so any change to the fields must keep that sum.
std::vector<std::uint8_t> PackBytes(std::uint8_t kind, std::uint64_t at, std::uint64_t previous, std::uint32_t bodySID)
{
    std::vector<std::uint8_t> out = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01,
                                     0x0d, 0x01, 0x02, 0x01, 0x01, kind, 0x02, 0x00, 0x83, 0x00, 0x00, 0x58};
    auto put = [&out](std::uint64_t value, int bytes) {
        // Highest byte first, as MXF stores integers: put(3, 2) appends 00 03.
        for (int i = bytes - 1; i >= 0; --i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    put(1, 2);
    put(3, 2);
    put(1, 4);
    put(at, 8);
    put(previous, 8);
    // The footer offset stays zero, so no pack points to the end of the file.
    put(0, 8);
    put(0, 8);
    put(0, 8);
    put(0, 4);
    put(0, 8);
    put(bodySID, 4);
    // The puts above give 64 bytes; these 24 zeros complete the 88.
    out.resize(out.size() + 16 + 8, 0);
    return out;
}

class SparseFile {
public:
    SparseFile() : mFile("vexilo-bench", "sparse_100GB_no_rip.mxf")
    {
        mFile.Resize(kFileSize);
        std::uint64_t previous = 0;
        mFile.WriteAt(0, PackBytes(0x02, 0, 0, 0));
        // Bodies 1 to 99, each naming the pack before it. Body 1 names offset 0, the header.
        for (std::uint64_t i = 1; i < 100; ++i) {
            mFile.WriteAt(i * kGiB, PackBytes(0x03, i * kGiB, previous, 1));
            previous = i * kGiB;
        }
        mLastPack = kFileSize - 700000;
        mFile.WriteAt(mLastPack, PackBytes(0x03, mLastPack, previous, 1));
        mFile.Close();
    }
    const std::filesystem::path& Path() const { return mFile.Path(); }

private:
    SparseBenchFile mFile;
    std::uint64_t mLastPack = 0;
};

void BM_ScanSparse100GBWithoutRIP(benchmark::State& state)
{
    // The library may call this function several times; the file is built on the first call.
    static SparseFile file;
    brellcore::debug::DebugDatabase::Instance().SetEntry("Vexilo.ForcePartitionScannerRefreshes", "false");
    std::uint64_t bytesRead = 0;
    std::size_t partitions = 0;
    for (auto _ : state) {
        // A new scanner per iteration, so nothing held in the object shortens the next scan.
        PartitionScanner scanner(file.Path().u16string());
        benchmark::DoNotOptimize(scanner.GenerateRIP(PartitionScanner::kDescriptorByteLimit));
        bytesRead = scanner.GetLastScanBytesRead();
        partitions = scanner.GetPartitions().size();
    }
    state.counters["bytes_read"] = static_cast<double>(bytesRead);
    state.counters["partitions"] = static_cast<double>(partitions);
    // One header, 99 bodies on GiB boundaries and the one near the end make 101.
    if (partitions != 101)
        state.SkipWithError("the scan did not find every partition");
}
BENCHMARK(BM_ScanSparse100GBWithoutRIP)->Unit(benchmark::kMillisecond);

}  // namespace
