// File information from the open (selector 39) to the end of the information
// request (selector 37), through the plug-in as the host loads it: on a
// synthetic 3-hour long-GOP recording and on the short MPEG-2 family files of
// the shared media; and the peak memory of the host tool's info command on the
// 3-hour file. Each iteration opens the file under a new name (a hard link), so
// nothing the plug-in keeps per path from an earlier iteration helps it; the
// file's pages stay in the page cache.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commands/InfoCommand.h"
#include "testhost/LegacySuiteHost.h"
#include "LongGopInfoFile.h"
#include "BenchHost.h"
#include "ToolPeakMemory.h"
#include "testhost/TestHost.h"
#include "hostsdk/ResultCodes.h"

namespace {

namespace fs = std::filesystem;

VexiloHost::TestHost& Host() { return BenchHost(); }

// A fresh name for a file, in a folder removed at exit.
class Links {
public:
    static Links& Instance()
    {
        static Links sLinks;
        return sLinks;
    }
    ~Links()
    {
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }
    // A copy of a file in the folder (once), then a new hard link to it per call.
    fs::path Fresh(const fs::path& file)
    {
        const fs::path local = mFolder / ("source_" + std::to_string(fs::hash_value(file)) + file.extension().string());
        std::error_code error;
        if (!fs::exists(local)) {
            fs::create_hard_link(file, local, error);
            if (error)
                fs::copy_file(file, local, error);
        }
        const fs::path link = mFolder / ("link_" + std::to_string(mNext++) + ".mxf");
        fs::create_hard_link(local, link);
        return link;
    }

private:
    Links()
    {
        std::string pattern = (fs::temp_directory_path() / "vexilo-info-links-XXXXXX").string();
        mFolder = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::temp_directory_path();
    }
    fs::path mFolder;
    std::atomic<std::uint64_t> mNext{0};
};

void RunInfo(benchmark::State& state, const fs::path& file)
{
    VexiloHost::TestHost& host = Host();
    VexiloHost::RunFileInfo(host, Links::Instance().Fresh(file).string());  // pages in the cache
    std::int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path link = Links::Instance().Fresh(file);
        state.ResumeTiming();
        const VexiloHost::FileInfoRun run = VexiloHost::RunFileInfo(host, link.string());
        if (!run.opened || run.report.answer != hostsdk::kResultSuccess) {
            state.SkipWithError("the file was not described");
            return;
        }
        frames = run.report.durationFrames;
    }
    state.counters["frames"] = static_cast<double>(frames);
}

void BM_InfoOfThreeHourLongGOP(benchmark::State& state)
{
    RunInfo(state, LongGopInfoFile::Instance().Path());
}
BENCHMARK(BM_InfoOfThreeHourLongGOP)->Unit(benchmark::kMillisecond);

const char* const kShortFiles[] = {
    "mpeg2/mpeg2_420_longgop_320x240.mxf",
    "mpeg2/mpeg2_422_longgop_1080i50_hd422.mxf",
    "mpeg2/mpeg2_intra_420_320x240.mxf",
    "mpeg2/mpeg2_2997_dropframe_tc.mxf",
    "mpeg2/bmx_mpeg2_576i_index_segmented_body_and_footer.mxf",
    "d10/d10_imx30_625.mxf",
    "d10/d10_imx50_525.mxf",
    "audio/pcm24_8_mono_tracks.mxf",
    "growing/bmx_singlepass_partitioned_mpeg2_576i.mxf",
    "variants/mpeg2_2s_open_header_no_footer.mxf",
};

void BM_InfoOfShortFile(benchmark::State& state)
{
    const char* file = kShortFiles[state.range(0)];
    state.SetLabel(file);
    RunInfo(state, fs::path(VEXILO_MEDIA_DIR) / file);
}
BENCHMARK(BM_InfoOfShortFile)->DenseRange(0, std::size(kShortFiles) - 1)->Unit(benchmark::kMillisecond);

// Every AVC and DNx file of the shared media that has a descriptor: under 5 ms each.
const char* const kAvcAndDnxFiles[] = {
    "avc/avc_intra50_1080i50.mxf",
    "avc/avc_intra100_1080i50.mxf",
    "avc/h264_high422_intra_10bit_320x240.mxf",
    "avc/h264_high_longgop_320x240.mxf",
    "avc/h264_hdr_pq_tagged_320x240.mxf",
    "dnx/dnxhd36_1080p25_op1a.mxf",
    "dnx/dnxhd36_1080p25_opatom.mxf",
    "dnx/dnxhr_lb_640x360.mxf",
};

void BM_InfoOfAvcOrDnxFile(benchmark::State& state)
{
    const char* file = kAvcAndDnxFiles[state.range(0)];
    state.SetLabel(file);
    RunInfo(state, fs::path(VEXILO_MEDIA_DIR) / file);
}
BENCHMARK(BM_InfoOfAvcOrDnxFile)->DenseRange(0, std::size(kAvcAndDnxFiles) - 1)->Unit(benchmark::kMillisecond);

// The whole info command in a process of its own; its peak resident size, as a
// small launcher measures it (a child of this large process would count its
// parent's pages too).
void BM_HostToolPeakMemoryOnThreeHourFile(benchmark::State& state)
{
    const std::string file = LongGopInfoFile::Instance().Path().string();
    double peakMB = 0;
    for (auto _ : state) {
        peakMB = HostToolPeakMegabytes({"info", "--json", file});
        if (peakMB < 0) {
            state.SkipWithError("vexilo-host info failed");
            return;
        }
    }
    state.counters["peak_MB"] = peakMB;
}
BENCHMARK(BM_HostToolPeakMemoryOnThreeHourFile)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
