#pragma once
#include <cstdint>
#include <filesystem>

#include "SparseBenchFile.h"

// A 3-hour 25 fps long-GOP recording as a sparse file: 270,000 edit units of
// about 10 KB in body partitions of 250, each body partition carrying the VBE
// segment of the body before it (the footer the last one), and a Random Index
// Pack. Only packs and segments are written; the essence of each body is one
// fill KLV over a hole. Made once per process in a temporary folder, removed at
// exit.
class LongGopSparseFile {
public:
    static constexpr std::int64_t kEditUnits = 270000;
    static constexpr std::int64_t kUnitsPerPartition = 250;
    static constexpr std::int64_t kGOPLength = 12;

    static const LongGopSparseFile& Instance();
    const std::filesystem::path& Path() const { return mFile.Path(); }
    std::uint64_t Size() const { return mSize; }

private:
    LongGopSparseFile();
    SparseBenchFile mFile;
    std::uint64_t mSize = 0;
};
