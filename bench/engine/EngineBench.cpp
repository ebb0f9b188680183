// CPU time of one frame (the loop's update plus drawing it) in the software renderer (our rasterizer in
// SDL's window surface), for the screens the game shows: a static screen, a scrolling list, a popup
// scaling in, a full-screen fade, two units with twenty damage numbers, and six units with particles;
// at 540 x 960 and 1080 x 1920.
// Each reports the median and 99th percentile frame, the process's peak resident size (compare it with
// the static screen's) and how far it grew while it ran, and what the renderer holds at the end; the
// widget gallery, software-rendered and headless, is kept for comparison with earlier figures.
#include "engine/anim/ParticleSystem.h"
#include "engine/assets/AssetPack.h"
#include "engine/loop/Application.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/SilentAudioDevice.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "gallery/GalleryScene.h"
#include "platform/app/AppScenes.h"
#include "platform/app/AppServices.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/sdl/SdlRenderer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace {

using namespace Engine;

// Counts CPU time of the calling thread only: time spent asleep or blocked is left out, and so is
// work done on other threads. Only differences between two readings mean anything.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Reads the second field of statm, the resident size in pages, and scales it by the page size:
// 25600 pages of 4096 bytes give 100 MB. Gives 0 if the file cannot be opened or parsed.
double ResidentMegabytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The process id keeps two benchmark processes running at once out of each other's data. Within
// one process the path is the same on every call, which lets main remove the folder by asking for
// it again.
std::filesystem::path BenchData() {
    return std::filesystem::temp_directory_path() / ("floorbreaker-bench-" + std::to_string(getpid()));
}

std::unique_ptr<SdlPlatform> SoftwarePlatform(int width, int height, std::string& error) {
    // The last argument 0 keeps a driver already set in the environment, so a run can still be
    // pointed at a real display from outside.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SdlPlatformOptions options;
    options.width = width;
    options.height = height;
    options.software = true;
    // With the limiter and vsync off, frames follow each other without waiting for the display's
    // pace.
    options.frameLimiter = false;
    options.vsync = false;
    options.hidden = true;
    options.audio = false;
    options.dataPath = BenchData();
    return SdlPlatform::Create(options, error);
}

// Times frames one by one and reports the median, the 99th percentile and the growth in memory.
void TimeFrames(benchmark::State& state, Application& app) {
    std::vector<double> frames;
    const double before = ResidentMegabytes();
    double peak = before;
    // The caller has to load and settle its scene first, and the benchmark has to be registered
    // with UseManualTime, or the times set here are not the ones reported.
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        app.RunFrame();
        const double spent = ThreadCpuSeconds() - start;
        state.SetIterationTime(spent);
        frames.push_back(spent * 1000.0);
        // Sampled outside the timed span, and only every 64th frame because it opens and parses a
        // file. A run of 600 frames takes nine samples, the last after frame 576.
        if (frames.size() % 64 == 0) peak = std::max(peak, ResidentMegabytes());
    }
    // Without frames there is no last element: size() - 1 below would wrap around.
    if (frames.empty()) return;
    std::sort(frames.begin(), frames.end());
    // Nearest-rank lookup in the sorted times: with 600 frames the median is index 300 and the
    // 99th percentile index 594. The min keeps a q of 1 inside the array.
    const auto at = [&](double q) {
        return frames[std::min(frames.size() - 1,
                               static_cast<std::size_t>(q * static_cast<double>(frames.size())))];
    };
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["rss_MB"] = peak;
    // One more reading here catches growth after the last sample. As the starting value is the
    // first peak, the result is never negative.
    state.counters["growth_MB"] = std::max(peak, ResidentMegabytes()) - before;
}

// ---- the scenes -------------------------------------------------------------------------------------

// A component that runs a function every frame with the time since it started.
class Animate : public Component {
public:
    explicit Animate(std::function<void(float)> step) : _step(std::move(step)) {}

protected:
    // The time is advanced before the call, so the first step sees one frame's delta rather than
    // 0. Steps derive their whole state from this total, so the motion depends on elapsed time and
    // not on the number of frames.
    void Update() override {
        _time += Application::Current().DeltaTime();
        _step(_time);
    }

private:
    std::function<void(float)> _step;
    float _time = 0.0f;
};

// What the scene builders draw with. Any part may be absent: a sprite can have no image, the
// effect can be null and units can be empty, and the builders check for this instead of failing.
struct Art {
    Sprite background;
    Sprite cover; // opaque, full screen
    Sprite panel;
    Sprite popup;
    Sprite button;
    Sprite spark;
    std::shared_ptr<const EffectDefinition> effect;
    std::vector<std::shared_ptr<const SkeletonAsset>> units;
};

// A sprite the pack lacks becomes an empty one, which Picture recognises by its null image.
Sprite SpriteOr(const AssetPackStore& packs, EAssetBundle bundle, std::string_view name) {
    auto sprite = packs.Get<Sprite>(bundle, name);
    return sprite ? *sprite : Sprite{};
}

Art LoadArt(const AssetPackStore& packs) {
    Art art;
    art.background = SpriteOr(packs, EAssetBundle::background, "stage1");
    art.cover = SpriteOr(packs, EAssetBundle::background, "sky");
    art.panel = SpriteOr(packs, EAssetBundle::items, "UI_Panel");
    art.popup = SpriteOr(packs, EAssetBundle::items, "UI_Popup");
    art.button = SpriteOr(packs, EAssetBundle::items, "UI_Button_Green");
    art.spark = SpriteOr(packs, EAssetBundle::particle, "spark");
    if (auto effect = packs.Get<EffectDefinition>(EAssetBundle::particle, "fx_fireburst"))
        art.effect = effect.Ptr();
    // Units not found are skipped, so the list closes up and an index stands for a fixed name only
    // when all six are there.
    for (const char* name : {"hero", "goblin", "orc", "skeleton", "wolf", "slime"}) {
        if (auto unit = packs.Get<SkeletonAsset>(EAssetBundle::unit, name)) art.units.push_back(unit.Ptr());
    }
    return art;
}

ImageView& Picture(Node& parent, const std::string& name, const Sprite& sprite, Vec2 anchor, Vec2 size,
                   Vec2 position = {}) {
    Node& node = parent.CreateChild(name, ETransformKind::Rect);
    node.Place(anchor, size, position);
    auto& image = node.AddComponent<ImageView>();
    image.SetSprite(sprite);
    // A missing picture still covers its area, as a flat colour. Callers may set another colour
    // afterwards, as the popup's dimming layer does.
    if (!sprite.image) image.SetColor(Color::Rgb(0x2A3A50));
    image.SetRaycastTarget(false);
    return image;
}

Text& Label(Node& parent, const std::string& text, float size, Vec2 anchor, Vec2 box, Vec2 position = {}) {
    Node& node = parent.CreateChild("Label", ETransformKind::Rect);
    node.Place(anchor, box, position);
    auto& label = node.AddComponent<Text>(text, size);
    label.SetRaycastTarget(false);
    return label;
}

// The main screen's frame: background, a top bar with goods, a panel and a bottom tab bar.
Node& Hud(Scene& scene, const Art& art) {
    // Returns the canvas node so that builders can add their own parts to it. The field scenes
    // look up the child named "Background" to hide it, so that name has to stay.
    Node& canvasNode = scene.CreateRoot("Canvas", ETransformKind::Rect);
    canvasNode.AddComponent<Canvas>();
    Picture(canvasNode, "Background", art.background, {0.5f, 0.5f}, {1080, 1920});
    ImageView& top = Picture(canvasNode, "Top", art.panel, {0.5f, 1.0f}, {1040, 140}, {0, -90});
    Label(top.GetNode(), "Gold 1,234,567", 44, {0.3f, 0.5f}, {460, 80});
    Label(top.GetNode(), "Diamonds 320", 44, {0.75f, 0.5f}, {400, 80});
    ImageView& tabs = Picture(canvasNode, "Tabs", art.panel, {0.5f, 0.0f}, {1080, 180}, {0, 90});
    const char* names[] = {"Stage", "Tower", "Items", "Shop", "Settings"};
    for (int i = 0; i < 5; ++i) {
        // Five tabs 200 wide at a pitch of 216 leave gaps of 16; x runs from -432 to 432,
        // symmetric about the bar's middle.
        const float x = -432.0f + 216.0f * static_cast<float>(i);
        ImageView& tab = Picture(tabs.GetNode(), names[i], art.button, {0.5f, 0.5f}, {200, 140}, {x, 0});
        Label(tab.GetNode(), names[i], 36, {0.5f, 0.5f}, {190, 60});
    }
    return canvasNode;
}

using Builder = std::function<void(Scene&, const Art&)>;

void StaticScene(Scene& scene, const Art& art) {
    Node& canvas = Hud(scene, art);
    ImageView& panel = Picture(canvas, "Panel", art.panel, {0.5f, 0.5f}, {960, 900});
    // The offsets run 300, 180, 60, -60, -180, -300, so the six lines sit evenly about the panel's
    // middle.
    for (int i = 0; i < 6; ++i)
        Label(panel.GetNode(), "Attack level " + std::to_string(10 + i), 48, {0.5f, 0.5f}, {800, 80},
              {0, 300.0f - 120.0f * static_cast<float>(i)});
}

void ScrollingScene(Scene& scene, const Art& art) {
    Node& canvas = Hud(scene, art);
    Node& list = canvas.CreateChild("List", ETransformKind::Rect);
    list.Place({0.5f, 0.5f}, {960, 1400});
    // Rows 160 high at a pitch of 170 leave gaps of 10. The last is placed at -2300, well beyond
    // the list's height of 1400, so rows keep entering and leaving the screen as the list moves.
    for (int i = 0; i < 14; ++i) {
        ImageView& row = Picture(list, "Row" + std::to_string(i), art.panel, {0.5f, 1.0f}, {940, 160},
                                 {0, -90.0f - 170.0f * static_cast<float>(i)});
        Label(row.GetNode(), "Sword of the " + std::to_string(i + 1) + "th floor", 44, {0.4f, 0.5f},
              {600, 70});
        Label(row.GetNode(), std::to_string((i + 1) * 1500) + " G", 40, {0.85f, 0.5f}, {240, 70});
    }
    // Flicked up and down.
    list.AddComponent<Animate>([&list](float t) {
        // Swings 400 units either way with a period of about 3.1 s. Only the list node is moved;
        // the rows follow as its children.
        list.SetAnchoredPosition({0.0f, 400.0f * std::sin(t * 2.0f)});
    });
}

void PopupScene(Scene& scene, const Art& art) {
    Node& canvas = Hud(scene, art);
    ImageView& dim = Picture(canvas, "Dim", Sprite{}, {0.5f, 0.5f}, {1080, 1920});
    dim.SetColor(Color{0, 0, 0, 150});
    ImageView& popup = Picture(canvas, "Popup", art.popup, {0.5f, 0.5f}, {880, 1000});
    Label(popup.GetNode(), "Stage cleared", 64, {0.5f, 0.8f}, {800, 100});
    Label(popup.GetNode(), "Gold +12,000", 48, {0.5f, 0.6f}, {800, 80});
    ImageView& ok = Picture(popup.GetNode(), "Ok", art.button, {0.5f, 0.2f}, {400, 140});
    Label(ok.GetNode(), "OK", 52, {0.5f, 0.5f}, {300, 80});
    // Scales in over 0.25 s, stays for half a second, again.
    popup.GetNode().AddComponent<Animate>([&popup, &dim](float t) {
        // The cycle is 0.75 s long, and k reaches 1 after 0.25 s and stays there. The easing
        // starts fast and slows down: at t = 0.125, k is 0.5, eased is 0.75 and the scale 0.9.
        const float phase = std::fmod(t, 0.75f);
        const float k = std::min(phase / 0.25f, 1.0f);
        const float eased = 1.0f - (1.0f - k) * (1.0f - k);
        popup.GetNode().SetLocalScale(0.6f + 0.4f * eased);
        dim.SetAlpha(k);
    });
}

void FadeScene(Scene& scene, const Art& art) {
    Node& canvas = Hud(scene, art);
    // A scene change: a full-screen picture fading in and out over the screen.
    ImageView& cover = Picture(canvas, "Cover", art.cover, {0.5f, 0.5f}, {1080, 1920});
    cover.GetNode().AddComponent<Animate>(
        [&cover](float t) { cover.SetAlpha(0.5f + 0.5f * std::sin(t * 3.0f)); });
}

// The battle field: a camera, units on the ground, the HUD over it.
Camera& Field(Scene& scene, const Art& art, int units) {
    Node& cameraNode = scene.CreateRoot("Main Camera");
    cameraNode.SetTag("MainCamera");
    auto& camera = cameraNode.AddComponent<Camera>();
    camera.SetOrthographicSize(6.4f);
    Node& field = scene.CreateRoot("Field");
    // Two columns, filled row by row: i % 2 picks the side and the integer division i / 2 the row.
    // Unit 0 stands at (-3, -1), unit 1 at (3, -1) and unit 5 at (3, -3.4).
    for (int i = 0; i < units; ++i) {
        Node& unit = field.CreateChild("Unit" + std::to_string(i));
        unit.SetWorldPosition(
            {-3.0f + 6.0f * static_cast<float>(i % 2), -1.0f - 1.2f * static_cast<float>(i / 2)});
        // The right column is mirrored, so the two sides face opposite ways.
        if (i % 2 == 1) unit.SetLocalScale(Vec2{-1.0f, 1.0f});
        // Also guards the modulo below against division by zero; without skeletons the nodes stay
        // empty.
        if (art.units.empty()) continue;
        auto& skeleton = unit.AddComponent<SkeletonAnimation>();
        skeleton.SetSkeleton(art.units[static_cast<std::size_t>(i) % art.units.size()]);
        // Every third unit attacks: units 0 and 3 of six, or just unit 0 of two.
        skeleton.SetAnimation(0, i % 3 == 0 ? "Attack" : "Idle", true);
    }
    return camera;
}

void UnitsAndNumbersScene(Scene& scene, const Art& art) {
    Field(scene, art, 2);
    Node& canvas = Hud(scene, art);
    // Puts the HUD and the numbers over the field's units.
    canvas.GetComponent<Canvas>()->SetSortOrder(1);
    // The background would hide the field: the battle shows through.
    canvas.Find("Background")->SetActive(false);
    for (int i = 0; i < 20; ++i) {
        Text& number = Label(canvas, std::to_string(1000 + i * 137), 84, {0.5f, 0.5f}, {320, 110});
        number.SetColor(Color{255, 226, 90, 255});
        number.SetOutline(Color::Black(), 4.0f);
        const float x = -400.0f + 40.0f * static_cast<float>(i);
        // Offsets from 0 to 0.95 spread the twenty numbers evenly over the one-second cycle, so
        // each frame holds numbers at all stages of the fade and the load stays even.
        const float offset = static_cast<float>(i) * 0.05f;
        // x and offset are copied because they end with this pass of the loop; the number is a
        // component of the very node that runs the step.
        number.GetNode().AddComponent<Animate>([&number, x, offset](float t) {
            // Rises and fades over a second, then starts again.
            const float k = std::fmod(t + offset, 1.0f);
            // Halfway, at k = 0.5, the number has risen 100 units and its alpha is still 0.75;
            // most of the fade falls in the second half.
            number.GetNode().SetAnchoredPosition({x, 200.0f * k});
            number.SetAlpha(1.0f - k * k);
        });
    }
}

void UnitsAndParticlesScene(Scene& scene, const Art& art) {
    Field(scene, art, 6);
    Node& canvas = Hud(scene, art);
    canvas.GetComponent<Canvas>()->SetSortOrder(1);
    canvas.Find("Background")->SetActive(false);
    for (int i = 0; i < 3; ++i) {
        Node& burst = scene.CreateRoot("Burst" + std::to_string(i));
        burst.SetWorldPosition({-2.0f + 2.0f * static_cast<float>(i), -1.0f});
        auto& particles = burst.AddComponent<ParticleSystem>();
        if (art.effect) {
            // One sprite for each emitter, here the same spark for all of them.
            std::vector<Sprite> sprites(art.effect->emitters.size(), art.spark);
            particles.SetEffect(art.effect, sprites);
        }
        particles.SetSortingOrder(10);
        // Fixed seeds, different for each burst, make the bursts differ from one another but
        // repeat from run to run.
        particles.SetSeed(static_cast<std::uint32_t>(i + 1));
        // Again and again, a third of a second apart.
        burst.AddComponent<Animate>([&particles, i, next = 0.0f](float t) mutable {
            // next starts at 0, so all three bursts play on their first update. After that burst i
            // waits at least 1 + 0.33 * i seconds, so they drift apart and overlap differently
            // over time. The lambda is mutable to keep next between calls.
            if (t < next) return;
            particles.Play();
            next = t + 1.0f + 0.33f * static_cast<float>(i);
        });
    }
}

void RunScene(benchmark::State& state, const Builder& build) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    std::string error;
    auto platform = SoftwarePlatform(width, height, error);
    if (!platform) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Declared after the platform so that it is destroyed first: it works through a raw pointer to
    // it.
    Application app(platform.get(), ApplicationOptions{true, 60});
    AppServices services({FB_ASSET_DIR, FB_PACK_DIR, BenchData()}, platform->Audio(), "en-US");
    const Art art = LoadArt(services.Packs());
    // Captures build and art by reference. The builder runs while the scene loads, so the art has
    // to be loaded before that and stay alive through it.
    app.Scenes().Register("Bench", [&](Scene& scene) { build(scene, art); });
    auto load = app.Scenes().LoadSceneAsync("Bench");
    // The load only advances as frames run; after 600 of them it counts as failed. A load can also
    // finish with an error, hence the second check.
    if (!app.RunUntil([&] { return load->IsDone(); }, 600) || !load->Error().empty()) {
        state.SkipWithError("the scene did not load");
        return;
    }
    // Settle: the caches fill on the first frames of each animation.
    app.RunFrames(180);
    TimeFrames(state, app);
    // What the renderer holds at the end: baked pictures and open fonts (a CJK face is megabytes).
    const auto& renderer = static_cast<const SdlRenderer&>(platform->Renderer());
    state.counters["baked_MB"] = static_cast<double>(renderer.BakedBytes()) / (1024.0 * 1024.0);
    state.counters["fonts"] = static_cast<double>(renderer.Text().FontCount());
}

// Defines and registers one benchmark for a scene. The Args pairs arrive in RunScene as range(0)
// and range(1), the width and height. The fixed 600 iterations make percentiles and memory growth
// comparable, since each scene is measured over the same number of frames.
#define FB_SCENE_BENCH(name, builder)                                                                        \
    void BM_##name(benchmark::State& state) {                                                                \
        RunScene(state, builder);                                                                            \
    }                                                                                                        \
    BENCHMARK(BM_##name)                                                                                     \
        ->Args({540, 960})                                                                                   \
        ->Args({1080, 1920})                                                                                 \
        ->UseManualTime()                                                                                    \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(600)

// All scenes run in one process, so a later scene's resident size includes what earlier ones left
// behind; growth_MB counts from the scene's own start.
FB_SCENE_BENCH(Static, StaticScene);
FB_SCENE_BENCH(Scrolling, ScrollingScene);
FB_SCENE_BENCH(Popup, PopupScene);
FB_SCENE_BENCH(FullScreenFade, FadeScene);
FB_SCENE_BENCH(TwoUnitsTwentyNumbers, UnitsAndNumbersScene);
FB_SCENE_BENCH(SixUnitsParticles, UnitsAndParticlesScene);

// ---- the widget gallery -----------------------------------------------------------------------------

void RunGallery(benchmark::State& state, IPlatform& platform, IAudioDevice& audio) {
    Application app(&platform, ApplicationOptions{true, 60});
    AppServices services({FB_ASSET_DIR, FB_PACK_DIR, BenchData()}, audio, "en-US");
    RegisterGalleryScene(app.Scenes());
    auto load = app.Scenes().LoadSceneAsync(kGalleryScene);
    if (!app.RunUntil([&] { return load->IsDone(); }, 600) || !load->Error().empty()) {
        state.SkipWithError("the gallery did not load");
        return;
    }
    app.RunFrames(120);
    TimeFrames(state, app);
}

void BM_GalleryFrameSoftwareRenderer(benchmark::State& state) {
    std::string error;
    auto platform = SoftwarePlatform(540, 960, error);
    if (!platform) {
        state.SkipWithError(error.c_str());
        return;
    }
    RunGallery(state, *platform, platform->Audio());
}

// RunFrame alone, without RenderLastFrame, so the pixels are not drawn; set against the
// software-rendered gallery, the figure shows roughly what drawing costs.
void BM_GalleryFrameHeadless(benchmark::State& state) {
    HeadlessPlatform platform;
    RunGallery(state, platform, platform.Audio());
}

} // namespace

BENCHMARK(BM_GalleryFrameSoftwareRenderer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_GalleryFrameHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

// Written out instead of using BENCHMARK_MAIN so that the data folder can be removed after the
// last benchmark, when no platform or service uses it any more.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    // The error_code overload does not throw, so a failed clean-up does not change the exit code.
    std::filesystem::remove_all(BenchData(), ignored);
    return 0;
}
