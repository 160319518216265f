/*
 * Finds or makes the clip the benchmarks share: a file already under the final name is taken as
 * complete, otherwise ffmpeg writes one under a name of this process and a rename puts it in
 * place.
 */
#include "LongMxfFile.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

fs::path LongMxfFile()
{
    const char* cache = std::getenv("VEXILO_BENCH_CACHE");
    // An empty variable counts as unset; taken as a folder it would give the relative path
    // long.mxf.
    const fs::path folder = cache && *cache ? fs::path(cache) : fs::temp_directory_path() / "vexilo-bench-cache";
    const fs::path file = folder / "long.mxf";
    std::error_code error;
    if (fs::exists(file, error))
        return file;
    fs::create_directories(folder, error);
    // Written under another name first, so that a run cut short leaves no half file.
    const fs::path partial = folder / ("long.mxf.partial." + std::to_string(::getpid()));
    const std::string command =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi "
        "-i sine=frequency=1000:sample_rate=48000 -t 1200 -c:v mpeg2video -g 12 -bf 2 -b:v 1M -c:a pcm_s16le "
        "-timecode 10:00:00:00 -f mxf '" +
        partial.string() + "'";
    if (std::system(command.c_str()) != 0) {
        fs::remove(partial, error);
        return {};
    }
    fs::rename(partial, file, error);
    return error ? fs::path() : file;
}
