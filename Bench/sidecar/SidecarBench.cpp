// The index sidecar on a synthetic 3-hour long-GOP recording (1,080 body
// partitions): the file information of a first session, which gathers the index
// from every partition and writes the sidecar, against the next session's, which
// reads it back. Each session is a run of the host tool in a process of its own
// with a shared media cache folder; the reads of the media file are counted by a
// preloaded counter, with the process's read bytes (rchar). With a cold page
// cache, the media file's and the sidecar's pages are dropped before each run.
// At the default speculative threshold a 3-hour long-GOP file is indexed
// speculatively, and no sidecar is written: shown too. Beside the whole process,
// the requests' own time (open and file information, as the tool measures it
// with --time) is given: the process's start-up is the same for both sessions.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "LongGopInfoFile.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Run {
    bool ok = false;
    double seconds = 0;
    double requestMilliseconds = 0;
    std::map<std::string, double> counts;
    std::string output;
};

void DropPages(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

Run RunInfo(const fs::path& media, const fs::path& cache, const std::vector<std::string>& settings, bool cold)
{
    if (cold) {
        DropPages(media);
        if (fs::exists(cache))
            for (const auto& entry : fs::directory_iterator(cache))
                DropPages(entry.path());
    }
    const std::string tool = std::string(VEXILO_BIN_DIR) + "/vexilo-host";
    const fs::path counts = cache.parent_path() / "counts.txt";
    const fs::path output = cache.parent_path() / "output.txt";
    std::vector<std::string> arguments = {tool, "--cache", cache.string()};
    for (const std::string& s : settings) {
        arguments.push_back("--set");
        arguments.push_back(s);
    }
    arguments.push_back("info");
    arguments.push_back(media.string());
    arguments.push_back("--time");
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    environment.push_back("LD_PRELOAD=" + std::string(VEXILO_BIN_DIR) + "/vexilo-read-counter.so");
    environment.push_back("VEXILO_COUNT_READS_OF=" + fs::canonical(media).string());
    environment.push_back("VEXILO_READ_COUNTS_TO=" + counts.string());
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    Run run;
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    waitpid(child, &status, 0);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::ifstream in(counts);
    std::string name;
    double value = 0;
    while (in >> name >> value)
        run.counts[name] = value;
    std::ifstream text(output);
    run.output.assign(std::istreambuf_iterator<char>(text), {});
    const std::string took = "open and file information took ";
    const std::size_t at = run.output.find(took);
    if (at != std::string::npos)
        run.requestMilliseconds = std::strtod(run.output.c_str() + at + took.size(), nullptr);
    return run;
}

bool Mentions(const Run& run, const std::string& what) { return run.output.find(what) != std::string::npos; }

void Sidecar(benchmark::State& state, const std::vector<std::string>& settings, bool cold, bool expectSidecar)
{
    const fs::path media = LongGopInfoFile::Instance().Path();
    const fs::path work = media.parent_path() / ("sidecar-" + std::to_string(::getpid()));
    const fs::path cache = work / "cache";
    Run first, second;
    for (auto _ : state) {
        fs::remove_all(work);
        fs::create_directories(cache);
        first = RunInfo(media, cache, settings, cold);
        second = RunInfo(media, cache, settings, cold);
    }
    fs::remove_all(work);
    if (!first.ok || !second.ok) {
        state.SkipWithError("vexilo-host info failed");
        return;
    }
    if (expectSidecar && !(Mentions(first, "index cache: written") && Mentions(second, "index cache: read"))) {
        state.SkipWithError("the sidecar was not written and read");
        return;
    }
    state.counters["first_ms"] = first.seconds * 1000;
    state.counters["second_ms"] = second.seconds * 1000;
    state.counters["time_ratio"] = second.seconds / first.seconds;
    state.counters["first_request_ms"] = first.requestMilliseconds;
    state.counters["second_request_ms"] = second.requestMilliseconds;
    state.counters["request_time_ratio"] =
        first.requestMilliseconds > 0 ? second.requestMilliseconds / first.requestMilliseconds : 0;
    state.counters["first_media_reads"] = first.counts["media_reads"];
    state.counters["second_media_reads"] = second.counts["media_reads"];
    state.counters["read_call_ratio"] =
        first.counts["media_reads"] > 0 ? second.counts["media_reads"] / first.counts["media_reads"] : 0;
    state.counters["first_rchar_MB"] = first.counts["rchar"] / 1e6;
    state.counters["second_rchar_MB"] = second.counts["rchar"] / 1e6;
    state.counters["sidecar_written"] = Mentions(first, "index cache: written") ? 1 : 0;
}

const std::vector<std::string> kIndexWhole = {"Vexilo.SpeculativeIndexingModeThreshold=4"};

void BM_SecondInfoFromSidecarWarm(benchmark::State& state) { Sidecar(state, kIndexWhole, false, true); }
BENCHMARK(BM_SecondInfoFromSidecarWarm)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SecondInfoFromSidecarCold(benchmark::State& state) { Sidecar(state, kIndexWhole, true, true); }
BENCHMARK(BM_SecondInfoFromSidecarCold)->Iterations(1)->Unit(benchmark::kMillisecond);

// At the default threshold the file is indexed speculatively: no sidecar.
void BM_SpeculativeWritesNoSidecar(benchmark::State& state) { Sidecar(state, {}, false, false); }
BENCHMARK(BM_SpeculativeWritesNoSidecar)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
