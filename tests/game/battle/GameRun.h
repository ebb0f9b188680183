// The whole game headless on the virtual clock, for the battle's end-to-end runs and its screenshots:
// the real scenes and asset packs, the embedded backend in a data folder of its own, a guest sign-in.
#pragma once

#include "engine/loop/Application.h"
#include "game/app/GameApp.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/headless/TestDriver.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <memory>
#include <string>

namespace Varnel {
class BattleController;
class InfinityController;
} // namespace Varnel

namespace Varnel::Testing {

class GameRun {
public:
    // `language` is the system language the platform reports ("en-US", "ko-KR", "ru-RU", "zh-TW").
    // `display`: the phone's screen in pixels; the game lays itself out for its aspect.
    explicit GameRun(const std::string& language = "en-US", Engine::Vec2 display = Engine::kReferenceSize);
    ~GameRun();

    // Starts the game and signs in as a guest; true once the main scene runs with the player's data.
    bool SignIn(std::string& error);

    BattleController* Battle() const;
    InfinityController* Infinity() const;
    // Frames until `done`, at most `seconds` of game time.
    bool RunFor(double seconds, const std::function<bool()>& done = {});
    bool SaveFrame(const std::filesystem::path& file, int width, int height);

    Engine::HeadlessPlatform& Platform() { return *_platform; }
    Engine::Application& App() { return *_app; }
    Engine::TestDriver& Driver() { return *_driver; }
    const std::filesystem::path& Folder() const { return _folder; }

private:
    TestSupport::TempFolder _scratch{"fb-battle-game"};
    std::filesystem::path _folder = _scratch.Path();
    std::unique_ptr<Engine::HeadlessPlatform> _platform;
    std::unique_ptr<Engine::Application> _app;
    std::unique_ptr<GameApp> _game;
    std::unique_ptr<Engine::TestDriver> _driver;
};

} // namespace Varnel::Testing
