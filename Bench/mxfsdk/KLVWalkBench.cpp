// Walking the KLVs of a large frame-wrapped file without reading their values.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "MXF/SDK/DataIO/FileDataSource.h"
#include "MXF/SDK/KLV/BER.h"
#include "MXF/SDK/KLV/Reader.h"

using namespace MXF::SDK;

namespace {

constexpr std::uint64_t kFileSize = 1ull << 30;
constexpr std::uint64_t kElementSize = 200 * 1024;

// A sparse 1 GiB file of picture-element KLVs with 200 KiB values: only the keys
// and lengths are written, the values are holes.
class SparseFile {
public:
    SparseFile()
    {
        // mkdtemp replaces the X characters in place, so it needs a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "vexilo-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        mFolder = pattern;
        mPath = mFolder + "/frames.mxf";
        const int fd = ::open(mPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::uint8_t key[16] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x01,
                                      0x0d, 0x01, 0x03, 0x01, 0x15, 0x01, 0x05, 0x00};
        std::uint8_t header[20];
        std::copy(key, key + 16, header);
        // 204800 is 0x32000, which the 4-byte long form stores as 83 03 20 00; with the 16-byte
        // key that makes the 20 header bytes the loop counts.
        KLV::BER::encode(kElementSize, header + 16, 4);
        std::uint64_t at = 0;
        // Only whole KLVs are laid down: 5242 of 204820 bytes fit, so the file ends at 1073666440,
        // which is 75384 bytes short of kFileSize.
        while (at + 20 + kElementSize <= kFileSize) {
            if (::pwrite(fd, header, sizeof header, static_cast<off_t>(at)) != sizeof header)
                std::abort();
            at += 20 + kElementSize;
            ++mCount;
        }
        // The last value is a hole beyond the last written byte; without this the file would end
        // right after the last header.
        if (::ftruncate(fd, static_cast<off_t>(at)) != 0)
            std::abort();
        mSize = at;
        ::close(fd);
    }
    ~SparseFile() { std::filesystem::remove_all(mFolder); }
    const std::string& path() const { return mPath; }
    std::uint64_t size() const { return mSize; }
    std::uint64_t count() const { return mCount; }

private:
    std::string mFolder;
    std::string mPath;
    std::uint64_t mSize = 0;
    std::uint64_t mCount = 0;
};

void BM_WalkFrameWrappedKLVs(benchmark::State& state)
{
    // Static because the benchmark library may call this function several times while it settles
    // the iteration count; the file is made once and removed at process exit.
    static SparseFile file;
    DataIO::File::FileDataSource source(file.path());
    KLV::Reader reader(source);
    std::uint64_t packets = 0;
    for (auto _ : state) {
        source.seek(0);
        std::uint64_t consumed = 0;
        while (auto packet = reader.nextKLV(consumed, 0)) {
            packet->value().skipRemaining();
            ++packets;
        }
        benchmark::DoNotOptimize(consumed);
    }
    // The packets add up over all passes, hence the multiplication.
    if (packets != file.count() * state.iterations())
        state.SkipWithError("wrong number of KLVs");
    // The rate counts the whole span walked, holes included, not the bytes read.
    state.SetBytesProcessed(static_cast<std::int64_t>(file.size() * state.iterations()));
    state.counters["klvs"] = static_cast<double>(file.count());
}
BENCHMARK(BM_WalkFrameWrappedKLVs)->Unit(benchmark::kMillisecond);

}  // namespace
