// How fast the server re-simulates a battle: a stage, a tower run's reach and timeline, and for
// comparison the same stage fought frame by frame.
#include "FrameSteppedBattle.h"
#include "sim/BattleTables.h"
#include "sim/InfinitySim.h"
#include "sim/StageSim.h"
#include "tables/TableManager.h"

#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

using namespace GameServer::Sim;

const BattleTables& Shipped() {
    static const BattleTables tables = [] {
        Varnel::TableSet set;
        set.Load(std::filesystem::path(FB_ASSET_DIR) / "tables");
        return BattleTables::FromTables(set);
    }();
    return tables;
}

// The starter weapon and armour with both stat levels at `level`.
HeroStats Hero(int level) {
    return ComputeHeroStats({Gear{3, 0}, Gear{10, 0}, level, level});
}

void BM_SimulateStage(benchmark::State& state) {
    const BattleTables& tables = Shipped();
    const HeroStats hero = Hero(static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SimulateStage(tables, i % 5, 1 + i / 5 % 3, hero));
        ++i;
    }
}
BENCHMARK(BM_SimulateStage)->Arg(0)->Arg(30)->Arg(150);

// Stats whose reach is about 10, 1,000, 100,000 floors, and a hero never falling below the cap.
void BM_MaxInfinityFloor(benchmark::State& state) {
    const HeroStats heroes[] = {
        {4, 11}, {900, 60'000}, {80'000, 100'000'000}, {2'000'000'000, 2'000'000'000}};
    const HeroStats hero = heroes[state.range(0)];
    state.counters["reach"] = MaxInfinityFloor(1, hero).lastFloor;
    for (auto _ : state)
        benchmark::DoNotOptimize(MaxInfinityFloor(1, hero));
}
BENCHMARK(BM_MaxInfinityFloor)->DenseRange(0, 3);

void BM_InfinityFallFrames(benchmark::State& state) {
    const HeroStats heroes[] = {{4, 11}, {900, 60'000}, {80'000, 100'000'000}};
    const HeroStats hero = heroes[state.range(0)];
    state.counters["reach"] = MaxInfinityFloor(1, hero).lastFloor;
    for (auto _ : state)
        benchmark::DoNotOptimize(InfinityFallFrames(Shipped(), 1, hero));
}
BENCHMARK(BM_InfinityFallFrames)->DenseRange(0, 2);

void BM_FrameSteppedStage(benchmark::State& state) {
    Testing::FrameSteppedSetup setup;
    setup.tables = &Shipped();
    const HeroStats hero = Hero(static_cast<int>(state.range(0)));
    setup.hero = [hero](std::int64_t) { return hero; };
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Testing::FightStageFrames(setup, i % 5, 1 + i / 5 % 3));
        ++i;
    }
}
BENCHMARK(BM_FrameSteppedStage)->Arg(0)->Arg(30)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
