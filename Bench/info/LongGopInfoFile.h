#pragma once
#include <cstdint>
#include <filesystem>

#include "SparseBenchFile.h"

// A 3-hour 25 fps MPEG-2 long-GOP recording as a sparse file, complete with
// header metadata, footer and Random Index Pack: 270,000 edit units in body
// partitions of 250, each body partition carrying the VBE segment of the body
// before it and the footer the last one (about 2.7 GB). The first body holds real MPEG-2
// pictures (those an essence descriptor analyses); the essence of every later
// body is one fill KLV over a hole of the same size. Made once per process in
// a temporary folder, removed at exit.
class LongGopInfoFile {
public:
    static constexpr std::int64_t kEditUnits = 270000;
    static constexpr std::int64_t kUnitsPerPartition = 250;

    static const LongGopInfoFile& Instance();
    const std::filesystem::path& Path() const { return mFile.Path(); }
    std::uint64_t Size() const { return mSize; }

private:
    LongGopInfoFile();
    SparseBenchFile mFile;
    std::uint64_t mSize = 0;
};
