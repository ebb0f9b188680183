#include "WholeGame.h"

#include "engine/object/Node.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Text.h"
#include "game/app/LoginManager.h"
#include "game/state/AssetBundleDocument.h"
#include "game/state/GameDocument.h"
#include "platform/raster/SoftwareCanvas.h"

#include <chrono>
#include <fmt/format.h>
#include <fstream>
#include <random>
#include <thread>

namespace Varnel::Testing {

namespace fs = std::filesystem;

namespace {

// The random number keeps runs apart, so that test processes working at the same time don't share
// saved data.
fs::path NewFolder() {
    std::random_device random;
    fs::path path = fs::temp_directory_path() / ("fb-ui-game-" + std::to_string(random()));
    fs::create_directories(path);
    return path;
}

GameOptions OptionsFor(const fs::path& data) {
    GameOptions options;
    options.dataDirectory = data;
    options.assetDirectory = FB_ASSET_DIR;
    options.packDirectory = FB_PACK_DIR;
    options.deviceId = "ui-whole-game";
    // Answers at once with no address, so a flow that asks for one carries on without waiting for
    // a person.
    options.emailPrompt = [](std::function<void(std::optional<std::string>)> answer) {
        answer(std::nullopt);
    };
    return options;
}

void CollectTexts(const Engine::Node& node, const std::string& path, Engine::IRenderer& fonts,
                  std::vector<std::string>& out) {
    if (!node.ActiveSelf()) return;
    if (const auto* text = node.GetComponent<Engine::Text>(); text != nullptr && !text->GetText().empty() &&
                                                              text->IsActiveAndEnabled() &&
                                                              text->EffectiveStyle().color.a > 0) {
        const Engine::Vec2 box = node.RectSize();
        const auto metrics =
            fonts.MeasureText(text->GetText(), text->EffectiveStyle(), Engine::Vec2{box.x, 0});
        // Half a pixel for rounding; a line's em box may reach the box's edge.
        if (metrics.size.x > box.x + 0.5f || metrics.size.y > box.y + 0.5f) {
            out.push_back(fmt::format("{} \"{}\": {:.0f} x {:.0f} in {:.0f} x {:.0f}", path, text->GetText(),
                                      metrics.size.x, metrics.size.y, box.x, box.y));
        }
    }
    for (const Engine::Node* child : node.Children())
        CollectTexts(*child, path + "/" + child->Name(), fonts, out);
}

} // namespace

WholeGame::WholeGame(std::string systemLanguage, Engine::Vec2 display) : folder(NewFolder()) {
    // The process-wide state an earlier game in this process left behind (the game itself runs once).
    LoginManager::Instance().IsCompleteLogin.SetValue(false);
    AssetBundleDocument::Instance().AssetBundle().Clear();
    GameDocument::Instance().UserItems.Clear();
    GameDocument::Instance().IsBattle.SetValue(false);
    // Battles fought earlier in the process count towards the interstitial after the fifth.
    GameDocument::Instance().StagePlayCount.SetValue(0);
    const fs::path data = folder / "data";
    fs::create_directories(data);
    // A guest who signed in before: the start scene signs in by itself and goes to the main scene.
    std::ofstream(data / "prefs.json") << R"({"soundplay": true, "logintype": 1})";
    platform = std::make_unique<Engine::HeadlessPlatform>(
        Engine::HeadlessOptions{.systemLanguage = std::move(systemLanguage),
                                .dataPath = data,
                                .internetReachable = true,
                                .display = display});
    app = std::make_unique<Engine::Application>(platform.get(), Engine::ApplicationOptions{true, 60});
    game = std::make_unique<GameApp>(*app, &platform->Audio(), OptionsFor(data));
    driver = std::make_unique<Engine::TestDriver>(*app, *platform);
    started = game->Start(error);
}

WholeGame::~WholeGame() {
    // Torn down in reverse order of construction, because the driver and game refer to the
    // application and platform, and the application to the platform. The folder goes last, once
    // nothing is left that uses it, and the error code keeps a failed removal from throwing out of
    // the destructor.
    driver.reset();
    game.reset();
    app.reset();
    platform.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

bool WholeGame::Until(const std::function<bool()>& condition, int maxFrames) {
    // The embedded service answers on its own thread: on a busy machine a frame budget alone runs out
    // before it has, so give up only once both the frames and the wall-clock cap are spent.
    const auto deadline = std::chrono::steady_clock::now() + kWaitCap;
    for (int i = 0;; ++i) {
        app->RunFrame();
        if (condition()) return true;
        if (i >= maxFrames && std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::yield();
    }
}

bool WholeGame::AwaitAnswers() {
    if (!Visible("Loading")) return true;
    if (Until([&] { return !Visible("Loading"); }, 0)) return true;
    error = "the loading image stayed up: a request was never answered";
    return false;
}

bool WholeGame::ReachMain() {
    if (!started) return false;
    const bool reached = Until([&] {
        const auto scenes = app->Scenes().LoadedScenes();
        return scenes.size() == 1 && scenes.front()->Name() == "SceneMain" &&
               driver->Find(Path("Main")) != nullptr;
    });
    // Settles even after a timeout; the result is still that of the wait above.
    Settle(90);
    return reached;
}

bool WholeGame::Tap(const std::string& relative, int settleFrames) {
    // The loading image covers the screen while a request is out: wait for the answer, not for frames.
    if (!AwaitAnswers()) return false;
    const bool tapped = driver->Tap(Path(relative));
    if (!tapped) error = driver->LastError();
    Settle(settleFrames);
    return tapped;
}

// A missing text gives a placeholder naming the path, so a failed comparison shows which node was
// absent.
std::string WholeGame::TextOf(const std::string& relative) {
    return driver->GetText(Path(relative)).value_or("<no text at " + relative + ">");
}

void WholeGame::Settle(int frames) {
    for (int i = 0; i < frames; ++i) {
        app->RunFrame();
        std::this_thread::yield();
    }
    // A reply still out would arrive later than these frames on a busy machine; settling waits for it,
    // then gives its screens the same frames.
    if (Visible("Loading") && AwaitAnswers()) {
        for (int i = 0; i < frames; ++i)
            app->RunFrame();
    }
}

std::vector<std::string> WholeGame::OverflowingTexts(const std::string& relativeRoot) {
    std::vector<std::string> out;
    // Shared by later calls in the process, so the canvas is created once. After a failure it
    // stays null and the next call tries again.
    static std::unique_ptr<Engine::SoftwareCanvas> fonts;
    if (!fonts) {
        std::string canvasError;
        fonts = Engine::SoftwareCanvas::Create(1080, 1920, canvasError);
        if (!fonts) {
            // Reported as an entry, so a test that expects an empty list fails instead of passing
            // with nothing measured.
            out.push_back("no fonts to measure with: " + canvasError);
            return out;
        }
    }
    // An empty root means the whole canvas; `Path("")` would leave a trailing slash. A root that
    // isn't found gives an empty list.
    const std::string path = relativeRoot.empty() ? "SceneMain/MasterCanvas" : Path(relativeRoot);
    if (const Engine::Node* root = driver->Find(path)) CollectTexts(*root, path, fonts->Renderer(), out);
    return out;
}

} // namespace Varnel::Testing
