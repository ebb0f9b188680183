/*
 * Boots the game on a headless platform and plays it through taps and frames on virtual time. The
 * constructor stacks platform, application, game and driver, each using those before it. SignIn
 * then starts the game and has to succeed before the controllers are used, and its waits, like
 * those of callers, go through RunFor.
 */
#include "GameRun.h"

#include "engine/ui/UIElement.h"
#include "engine/ui/ViewManager.h"
#include "game/battle/BattleController.h"
#include "game/battle/InfinityController.h"
#include "game/state/GameDocument.h"

#include <cstdlib>
#include <stdexcept>

namespace Varnel::Testing {

GameRun::GameRun(const std::string& language, Engine::Vec2 display) {
    Engine::HeadlessOptions options;
    options.dataPath = _folder;
    options.systemLanguage = language;
    options.display = display;
    _platform = std::make_unique<Engine::HeadlessPlatform>(options);
    _app = std::make_unique<Engine::Application>(_platform.get(), Engine::ApplicationOptions{true, 60});
    GameOptions game;
    game.dataDirectory = _folder;
    game.assetDirectory = FB_ASSET_DIR;
    game.packDirectory = FB_PACK_DIR;
    // The id follows the scratch folder's name, so runs in differently named folders count as
    // different devices.
    game.deviceId = "battle-" + _folder.filename().string();
    _game = std::make_unique<GameApp>(*_app, &_platform->Audio(), game);
    _driver = std::make_unique<Engine::TestDriver>(*_app, *_platform);
}

// Users go before what they were handed: the driver and game hold on to the application and
// platform, and the application to the platform.
GameRun::~GameRun() {
    _driver.reset();
    _game.reset();
    _app.reset();
    _platform.reset();
}

bool GameRun::SignIn(std::string& error) {
    if (!_game->Start(error, "SceneStart")) return false;
    const bool inMain = RunFor(120.0, [&] {
        for (const char* guest : {"SceneStart/MasterCanvas/LoginMenu/Panel/GuestBtn",
                                  "SceneStart/MasterCanvas/Background/Buttons/GuestBtn"}) {
            if (_driver->IsVisible(guest)) {
                _driver->Tap(guest);
                break;
            }
        }
        // A controller alone is not enough: the hero must have arrived and the loading cover must
        // be gone.
        return Battle() != nullptr && GameDocument::Instance().GetHero() != nullptr &&
               !_driver->IsVisible("SceneMain/MasterCanvas/Loading");
    });
    if (!inMain) error = "the main scene did not open with the player's hero";
    return inMain && RunFor(1.0);
}

BattleController* GameRun::Battle() const {
    return _app->FindComponentOfType<BattleController>(Engine::EFind::IncludeInactive);
}

InfinityController* GameRun::Infinity() const {
    return _app->FindComponentOfType<InfinityController>(Engine::EFind::IncludeInactive);
}

// The condition is checked before the time, so one already true costs no frame and one met on the
// last frame still counts. Running out of time is a failure only when there was a condition:
// RunFor(1.0) returns true.
bool GameRun::RunFor(double seconds, const std::function<bool()>& done) {
    const double until = _app->Time() + seconds;
    while (!done || !done()) {
        if (_app->Time() >= until) return !done;
        _driver->RunFrames(1);
    }
    return true;
}

bool GameRun::SaveFrame(const std::filesystem::path& file, int width, int height) {
    return _driver->SaveFramePng(file, width, height);
}

} // namespace Varnel::Testing
