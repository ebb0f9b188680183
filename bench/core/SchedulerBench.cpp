// The frame scheduler stepping many waiting routines: the cost of one frame.
#include "core/Scheduler.h"

#include <benchmark/benchmark.h>
#include <cstdint>

namespace {

Core::Routine EveryFrame(std::int64_t* steps) {
    for (;;) {
        co_await Core::NextFrame();
        ++*steps;
    }
}

Core::Routine Sleeping() {
    co_await Core::Seconds(1.0e9);
}

// Every routine resumes once a frame.
void BM_TickResumingRoutines(benchmark::State& state) {
    Core::VirtualClock clock;
    Core::Scheduler scheduler(clock);
    Core::RoutineSet set(scheduler);
    std::int64_t steps = 0;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        set.Start(EveryFrame(&steps));
    for (auto _ : state) {
        clock.AdvanceFrame();
        scheduler.Tick();
    }
    benchmark::DoNotOptimize(steps);
    state.SetItemsProcessed(steps);
}
BENCHMARK(BM_TickResumingRoutines)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Every routine is checked and goes on waiting.
void BM_TickWaitingRoutines(benchmark::State& state) {
    Core::VirtualClock clock;
    Core::Scheduler scheduler(clock);
    Core::RoutineSet set(scheduler);
    for (std::int64_t i = 0; i < state.range(0); ++i)
        set.Start(Sleeping());
    for (auto _ : state) {
        clock.AdvanceFrame();
        scheduler.Tick();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TickWaitingRoutines)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
