// Loading the header metadata of an HD 4:2:2 long-GOP file: time and peak heap.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "MXF/SDK/DataIO/FileDataSource.h"
#include "MXF/SDK/MXFIO/Reader.h"
#include "MXF/SDK/Metadata/HeaderMetadataReader.h"
#include "MXF/SDK/Metadata/PartitionDictionary.h"
#include "MXF/SDK/Metadata/Structural/Preface.h"

using namespace MXF::SDK;

namespace {

void BM_LoadHeaderMetadataHD422(benchmark::State& state)
{
    const std::string path = std::string(VEXILO_MEDIA_DIR) + "/mpeg2/mpeg2_422_longgop_1080i50_hd422.mxf";
    DataIO::File::FileDataSource source(path);
    // Source and dictionary are made before the loop, so their creation is neither timed nor part
    // of the measured peak.
    auto dictionary = Metadata::Builtin::standardDictionary();
    std::size_t peak = 0;
    std::size_t sets = 0;
    for (auto _ : state) {
        source.discard();  // read the file afresh each time
        // Resetting first makes the peak start from the bytes held now, the same level that before
        // records.
        MxfBench::ResetPeak();
        const std::size_t before = MxfBench::CurrentHeapBytes();
        {
            MXFIO::Reader2 reader(source, dictionary);
            auto* header = reader.headerPartition();
            // A missing header partition also ends as null metadata, so one check covers both
            // failures.
            auto metadata = header ? Metadata::readHeaderMetadata(*header, dictionary) : nullptr;
            if (!metadata || !Metadata::Structural::findPreface(*metadata)) {
                state.SkipWithError("no header metadata");
                break;
            }
            sets = metadata->size();
            benchmark::DoNotOptimize(metadata.get());
        }
        // Reader and metadata are already freed here, but the recorded peak remains. With 5 MB
        // held before and a peak of 8 MB, the iteration counts 3 MB; the largest iteration is
        // reported.
        peak = std::max(peak, MxfBench::PeakHeapBytes() - before);
    }
    state.counters["peak_heap_bytes"] = static_cast<double>(peak);
    state.counters["sets"] = static_cast<double>(sets);
}
BENCHMARK(BM_LoadHeaderMetadataHD422)->Unit(benchmark::kMicrosecond);

}  // namespace
