#pragma once
#include <filesystem>

// The 20-minute MPEG-2 long-GOP file with a 48 kHz 16-bit PCM track (30,000
// frames, about 300 MB) that the frame and audio benchmarks share, made once
// with ffmpeg into a cache folder (VEXILO_BENCH_CACHE, else a folder of the
// system's temporary folder) when it is not there; empty when it cannot be made.
std::filesystem::path LongMxfFile();
