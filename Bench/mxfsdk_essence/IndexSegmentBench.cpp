// Parsing VBE index table segments: the target is more than 50 million entries a second.
#include <benchmark/benchmark.h>

#include "MXF/SDK/DataIO/MemoryDataSource.h"
#include "MXF/SDK/IndexTables/IndexSegmentData.h"
#include "MXF/SDK/IndexTables/IndexTableSegment.h"
#include "MXF/SDK/KLV/Reader.h"

namespace IT = MXF::SDK::IndexTables;

namespace {

// The largest VBE segment a 2-byte item length allows for the slice count.
std::vector<std::uint8_t> LargestSegmentValue(std::uint8_t slices)
{
    IT::IndexSegmentData d;
    d.editRateNumerator = 25;
    d.editRateDenominator = 1;
    d.sliceCount = slices;
    d.deltaEntries = {{0, 0, 0}, {-1, 0, 20}, {0, 1, 0}};
    const std::size_t count = (0xFFFF - 8) / d.minimumIndexEntrySize();
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < count; ++i) {
        d.entries.push_back({static_cast<std::int8_t>(i % 3), static_cast<std::int8_t>(-(i % 12)),
                             static_cast<std::uint8_t>(i % 12 ? 0x33 : 0xC0), offset});
        for (std::uint8_t s = 0; s < slices; ++s)
            d.sliceOffsets.push_back(static_cast<std::uint32_t>(1000 + i));
        offset += 50000 + (i % 7) * 1000;
    }
    d.duration = static_cast<std::int64_t>(count);
    return IT::encodeIndexSegmentValue(d);
}

void ParseVbeSegment(benchmark::State& state)
{
    const auto value = LargestSegmentValue(static_cast<std::uint8_t>(state.range(0)));
    IT::IndexSegmentData d;
    std::size_t entries = 0;
    for (auto _ : state) {
        IT::decodeIndexSegment(value.data(), value.size(), d);
        entries += d.entries.size();
        benchmark::DoNotOptimize(d.entries.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(entries));
    state.counters["entries_per_segment"] = static_cast<double>(d.entries.size());
}

// The whole way a caller goes: the segment KLV read from a source into a segment.
void SegmentFromPacket(benchmark::State& state)
{
    const auto value = LargestSegmentValue(1);
    IT::IndexSegmentData data;
    IT::decodeIndexSegment(value.data(), value.size(), data);
    MXF::SDK::DataIO::Memory::MemoryDataSource source(IT::encodeIndexSegment(data));
    MXF::SDK::KLV::Reader reader(source);
    std::size_t entries = 0;
    for (auto _ : state) {
        auto packet = reader.readKLVAt(0);
        IT::IndexTableSegment segment(*packet);
        entries += segment.indexEntryCount();
        benchmark::DoNotOptimize(segment.data().entries.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(entries));
}

}  // namespace

// Without and with one slice offset per entry (video only; video and sound).
BENCHMARK(ParseVbeSegment)->Arg(0)->Arg(1);
BENCHMARK(SegmentFromPacket);
