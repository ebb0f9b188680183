// How long the start scene spends loading the balance tables: the six shipped files from disk, and the
// parsing alone from texts already in memory.
#include "tables/CSVLoader.h"
#include "tables/TableManager.h"
#include "tables/TableResources.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

// A fresh TableSet in each pass keeps rows of an earlier load out of the measurement, while the
// root is looked up once outside the loop.
void LoadShippedTables(benchmark::State& state) {
    const auto root = Varnel::TableResources::DefaultRoot();
    for (auto _ : state) {
        Varnel::TableSet tables;
        tables.Load(root);
        benchmark::DoNotOptimize(tables.ItemTable);
    }
}
BENCHMARK(LoadShippedTables)->Unit(benchmark::kMicrosecond);

void ParseShippedTexts(benchmark::State& state) {
    const auto root = Varnel::TableResources::DefaultRoot();
    // The texts are read before timing, which leaves disk access out. Both results are
    // dereferenced straight away, so the two files must exist under the root.
    const std::string stageText = *Varnel::TableResources::LoadText(root, Varnel::kStageTablePath);
    const std::string itemText = *Varnel::TableResources::LoadText(root, Varnel::kItemTablePath);
    for (auto _ : state) {
        Varnel::StageTable stages;
        Varnel::ItemTable items;
        // CreateCsvText runs inside the loop, so the time covers cutting the text into cells as
        // well as filling the table.
        benchmark::DoNotOptimize(
            stages.LoadParse(Varnel::CSVLoader::CreateCsvText(stageText), Varnel::kStageTablePath));
        benchmark::DoNotOptimize(
            items.LoadParse(Varnel::CSVLoader::CreateCsvText(itemText), Varnel::kItemTablePath));
    }
}
BENCHMARK(ParseShippedTexts)->Unit(benchmark::kMicrosecond);

// Each row has nine cells like the header, for example 7,1,2,3,40,500,26,100,0 for row 7, and only
// the key varies.
void CutLargeText(benchmark::State& state) {
    std::string text = "key,stage,floor,monster,atk,hp,rewardkey,rewardcount,rewardkey2\n";
    for (int row = 0; row < 10000; ++row)
        text += std::to_string(row) + ",1,2,3,40,500,26,100,0\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(Varnel::CSVLoader::CreateCsvText(text));
    // Text size times passes lets the report show bytes per second, which stays comparable if the
    // row count changes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(CutLargeText)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
