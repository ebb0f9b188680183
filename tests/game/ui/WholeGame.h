// The whole game on the headless platform as the client starts it (GameApp on the embedded backend), a
// stored guest sign-in so it goes straight to the main scene, and a test driver for taps and drags.
#pragma once

#include "engine/loop/Application.h"
#include "engine/render/Screen.h"
#include "game/app/GameApp.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/headless/TestDriver.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Varnel::Testing {

class WholeGame {
public:
    // A new player on a data folder of its own (removed at the end), signed in as a guest.
    // `display` is the phone's screen in pixels; the game is laid out on its aspect.
    explicit WholeGame(std::string systemLanguage = "en-US", Engine::Vec2 display = Engine::kReferenceSize);
    ~WholeGame();
    WholeGame(const WholeGame&) = delete;
    WholeGame& operator=(const WholeGame&) = delete;

    // Runs frames until `condition` holds; gives up after `maxFrames` frames and kWaitCap of wall time,
    // whichever comes later. Backends answer from their own thread, so the loop yields between frames.
    static constexpr std::chrono::seconds kWaitCap{60};
    bool Until(const std::function<bool()>& condition, int maxFrames = 6000);
    // Runs frames until the loading image (shown while a request is out) is gone; false, with `error`,
    // when it stays beyond the cap.
    bool AwaitAnswers();
    // Until the main scene is the only one and its screens have settled.
    bool ReachMain();

    static std::string Path(const std::string& relative) { return "SceneMain/MasterCanvas/" + relative; }
    bool Visible(const std::string& relative) { return driver->IsVisible(Path(relative)); }
    // Tap, then let the replies and animations settle.
    bool Tap(const std::string& relative, int settleFrames = 40);
    std::string TextOf(const std::string& relative);
    void Settle(int frames = 40);

    // Every visible text whose laid-out block is larger than its box (a description per text).
    std::vector<std::string> OverflowingTexts(const std::string& relativeRoot = "");

    std::filesystem::path folder;
    std::unique_ptr<Engine::HeadlessPlatform> platform;
    std::unique_ptr<Engine::Application> app;
    std::unique_ptr<GameApp> game;
    std::unique_ptr<Engine::TestDriver> driver;
    std::string error;
    bool started = false;
};

} // namespace Varnel::Testing
