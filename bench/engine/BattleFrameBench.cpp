// CPU time of one battle frame at 540 x 960 in SDL's software renderer: the hero and a monster
// skeleton animating, the boss entrance's particles, ten damage numbers rising and fading, and the
// stage sky's tint fading, over the stage picture. The loop's update plus drawing the frame.
#include "engine/anim/ParticleSystem.h"
#include "engine/assets/AssetPack.h"
#include "engine/loop/Application.h"
#include "engine/object/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/battle/BackgroundController.h"
#include "game/battle/BattleAssets.h"
#include "game/battle/DamageText.h"
#include "game/battle/UnitController.h"
#include "game/battle/layout/BattleFieldLayout.h"
#include "game/state/AssetBundleDocument.h"
#include "platform/sdl/SdlPlatform.h"
#include "tables/ItemKeys.h"
#include "tables/TableManager.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

// Every allocation through operator new is counted, so the benchmark tells how many a frame makes.
namespace {
std::atomic<long> gAllocations{0};
} // namespace

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// GCC cannot see that these free what the operator new above took from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

bool LoadPacks(std::string& error) {
    auto& store = Varnel::AssetBundleDocument::Instance().AssetBundle();
    if (store.Count() == 4) return true;
    for (const char* name : {"unit", "items", "particle", "background"}) {
        auto pack = Engine::AssetPack::Open(
            std::filesystem::path(FB_PACK_DIR) / (std::string(name) + ".pack"), error);
        if (!pack) return false;
        store.Add(std::move(pack));
    }
    return true;
}

// state.range(0): 0 plays the boss entrance's effect ("ShowBoss", the battle's heaviest), 1 the tap
// burst ("TouchBurst", what a player's taps add to an ordinary floor).
void BM_BattleFrameSoftwareRenderer(benchmark::State& state) {
    const char* effectName = state.range(0) == 0 ? "ShowBoss" : "TouchBurst";
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Engine::SdlPlatformOptions options;
    options.software = true;
    options.frameLimiter = false;
    options.vsync = false;
    options.hidden = true;
    options.audio = false;
    options.width = 540;
    options.height = 960;
    options.dataPath = std::filesystem::temp_directory_path() / "floorbreaker-bench";
    std::string error;
    auto platform = Engine::SdlPlatform::Create(options, error);
    if (!platform || !LoadPacks(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto& tables = Varnel::TableManager::Instance();
    if (!tables.ItemTable) tables.Init();

    Engine::Application app(platform.get(), Engine::ApplicationOptions{true, 60});
    Varnel::BattleField field;
    std::vector<Varnel::DamageText*> numbers;
    app.Scenes().Register("Battle", [&](Engine::Scene& scene) {
        Varnel::BattleFieldLayout::Options layout;
        layout.ownDamageText = false;
        field = Varnel::BattleFieldLayout::Build(scene, layout);
        Engine::Node& hud = *field.masterCanvas->Find("BattleHud");
        for (int i = 0; i < 10; ++i) {
            Engine::Node& node = hud.CreateChild("Number" + std::to_string(i), Engine::ETransformKind::Rect);
            node.Stretch();
            numbers.push_back(&node.AddComponent<Varnel::DamageText>());
        }
    });
    auto load = app.Scenes().LoadSceneAsync("Battle");
    if (!app.RunUntil([&] { return load->IsDone(); }, 600)) {
        state.SkipWithError("the battle field did not load");
        return;
    }
    auto row = [&](int key) {
        return std::make_shared<Varnel::ItemTable::Data>(**tables.ItemTable->Find(key));
    };
    field.hero->unitData.SetValue(row(Varnel::kHeroItemKey));
    field.enemy->unitData.SetValue(row(1));
    field.hero->PlayAnimation("Walk", true);
    field.enemy->PlayAnimation("Attack", true);
    Engine::Node& burst = field.enemy->GetNode().CreateChild(effectName);
    auto& particles = burst.AddComponent<Engine::ParticleSystem>();
    auto effect = Varnel::BattleAssets::Effect(effectName);
    if (!effect) {
        state.SkipWithError("the effect is not in the particle pack");
        return;
    }
    particles.SetEffect(effect, Varnel::BattleAssets::EffectSprites(*effect));
    app.RunFrames(2);

    long frame = 0;
    auto step = [&] {
        // Every number is re-struck once a second, a tenth of a second apart, so all ten are always
        // somewhere in their rise and fade; the sky starts a new fade every 5 s; the effect bursts again.
        const int slot = static_cast<int>(frame % 60);
        if (slot % 6 == 0)
            numbers[static_cast<std::size_t>(slot / 6)]->SetDmgText(field.enemy->GetNode().WorldPosition(),
                                                                    120 + slot);
        if (frame % 300 == 0) field.background->SetBackground(static_cast<int>((frame / 300) % 5));
        if (frame % 60 == 0) particles.Play();
        ++frame;
        app.RunFrame();
    };
    for (int i = 0; i < 120; ++i)
        step();
    std::vector<double> times;
    times.reserve(100000);
    const long allocationsBefore = gAllocations.load();
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        step();
        const double spent = ThreadCpuSeconds() - start;
        state.SetIterationTime(spent);
        times.push_back(spent * 1000.0);
    }
    state.counters["allocs_per_frame"] = static_cast<double>(gAllocations.load() - allocationsBefore) /
                                         static_cast<double>(std::max<std::size_t>(1, times.size()));
    // The goal is on the frame distribution, not only the mean.
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["p99_ms"] =
            times[static_cast<std::size_t>(0.99 * static_cast<double>(times.size() - 1))];
    }
}

} // namespace

BENCHMARK(BM_BattleFrameSoftwareRenderer)
    ->ArgName("tapBurst")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

BENCHMARK_MAIN();
