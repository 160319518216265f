// The index table of a synthetic 3-hour 25 fps long-GOP file (270,000 edit
// units, a VBE segment every 250): building it from the page-cached file, the
// memory it holds, and the lookups the frame readers make.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <random>
#include <vector>

#include "LongGopSparseFile.h"
#include "index/IndexTable.h"

namespace {

// Each byte becomes one UTF-16 unit without decoding, which is exact for ASCII paths.
std::u16string Wide(const std::filesystem::path& path)
{
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
}

// The table is refreshed before it is handed out, so callers can query it at once, as the duration
// check in BM_BuildIndexTable does.
std::shared_ptr<Vexilo::IndexTable> BuildTable()
{
    auto table = std::make_shared<Vexilo::IndexTable>(Wide(LongGopSparseFile::Instance().Path()), nullptr, 1, 0,
                                                      false, false);
    table->Refresh();
    return table;
}

// One table for the lookup benchmarks, built once.
Vexilo::IndexTable& SharedTable()
{
    static std::shared_ptr<Vexilo::IndexTable> sTable = BuildTable();
    return *sTable;
}

std::vector<std::int64_t> RandomPositions()
{
    // A fixed seed repeats the same positions on every run, which keeps results comparable.
    std::mt19937_64 random(20240607);
    // Both bounds are inclusive, hence the - 1: the last position is 269,999.
    std::uniform_int_distribution<std::int64_t> pick(0, LongGopSparseFile::kEditUnits - 1);
    // The count must stay a power of two, because RunLookups wraps its index with a mask.
    std::vector<std::int64_t> positions(1 << 16);
    for (auto& p : positions)
        p = pick(random);
    return positions;
}

void BM_BuildIndexTable(benchmark::State& state)
{
    // This call also creates the sparse file on first use, which keeps that work out of the
    // timing.
    BuildTable();  // the file in the page cache
    std::size_t heap = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        auto table = BuildTable();
        // The table is still alive here, so the difference is what remains allocated after the
        // build, not the peak during it.
        heap = mallinfo2().uordblks - before;
        if (table->GetDuration() != static_cast<std::uint64_t>(LongGopSparseFile::kEditUnits))
            state.SkipWithError("wrong duration");
        benchmark::DoNotOptimize(table);
    }
    state.counters["table_MB"] = static_cast<double>(heap) / (1024.0 * 1024.0);
    state.counters["bytes_per_edit_unit"] = static_cast<double>(heap) / LongGopSparseFile::kEditUnits;
}
BENCHMARK(BM_BuildIndexTable)->Unit(benchmark::kMillisecond);

// Gives positions 100,000 to 165,535, well inside the 270,000 edit units, in an array as long as
// the random one.
std::vector<std::int64_t> SequentialPositions()
{
    std::vector<std::int64_t> positions(1 << 16);
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = static_cast<std::int64_t>(i) + 100000;
    return positions;
}

// Range 0: positions at random over the whole file; range 1: frame after frame,
// as playback asks.
template <class Lookup>
void RunLookups(benchmark::State& state, Lookup lookup)
{
    // Table and positions are prepared before the loop, so neither the build nor the random
    // generator is timed.
    Vexilo::IndexTable& table = SharedTable();
    const std::vector<std::int64_t> positions = state.range(0) == 0 ? RandomPositions() : SequentialPositions();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup(table, positions[i]));
        // Wraps without a division: 65,535 + 1 masked with 65,535 gives 0.
        i = (i + 1) & (positions.size() - 1);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_EditUnitOffset(benchmark::State& state)
{
    // The answer comes through an out parameter; returning it lets RunLookups pass it to
    // DoNotOptimize, which keeps the call from being removed.
    RunLookups(state, [](Vexilo::IndexTable& t, std::int64_t p) {
        std::uint64_t offset = 0;
        t.GetEditUnitStreamOffset(p, offset);
        return offset;
    });
}
BENCHMARK(BM_EditUnitOffset)->ArgName("sequential")->Arg(0)->Arg(1);

// GOPs in this file start at multiples of 12: position 100,000 lies four units into the one at
// 99,996.
void BM_FindGOPStart(benchmark::State& state)
{
    RunLookups(state, [](Vexilo::IndexTable& t, std::int64_t p) { return t.FindGOPStart(p, false, false); });
}
BENCHMARK(BM_FindGOPStart)->ArgName("sequential")->Arg(0)->Arg(1);

void BM_NextIFrame(benchmark::State& state)
{
    RunLookups(state, [](Vexilo::IndexTable& t, std::int64_t p) {
        std::int64_t r = 0;
        t.GetNextIFrame(p, r);
        return r;
    });
}
BENCHMARK(BM_NextIFrame)->ArgName("sequential")->Arg(0)->Arg(1);

// Display and stored order differ within a GOP: the picture shown at 1 is stored at 2.
void BM_DisplayToStored(benchmark::State& state)
{
    RunLookups(state, [](Vexilo::IndexTable& t, std::int64_t p) { return t.DisplayToStoredPosition(p); });
}
BENCHMARK(BM_DisplayToStored)->ArgName("sequential")->Arg(0)->Arg(1);

// The opposite direction: the picture stored at 1 is shown at 3.
void BM_StoredToDisplay(benchmark::State& state)
{
    RunLookups(state, [](Vexilo::IndexTable& t, std::int64_t p) { return t.StoredToDisplayPosition(p); });
}
BENCHMARK(BM_StoredToDisplay)->ArgName("sequential")->Arg(0)->Arg(1);

void BM_EarliestStoredPosition(benchmark::State& state)
{
    RunLookups(state, [](Vexilo::IndexTable& t, std::int64_t p) { return t.GetEarliestStoredPosition(p); });
}
BENCHMARK(BM_EarliestStoredPosition)->ArgName("sequential")->Arg(0)->Arg(1);

}  // namespace
