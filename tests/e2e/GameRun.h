// One run of the game on the headless platform, as the client executable starts it, with a test
// driver; and a floorbreaker-server process on a free loopback port.
#pragma once

#include "engine/loop/Application.h"
#include "game/app/GameApp.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/headless/TestDriver.h"
#include "support/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

namespace Varnel::Testing {

using TempDir = TestSupport::TempFolder;

GameOptions DefaultOptions(const std::filesystem::path& dataDirectory);

class GameRun {
public:
    // On the virtual clock unless `clock` is given (it must outlive the run). `display` is the phone's
    // screen in pixels; the game is laid out on its aspect.
    explicit GameRun(GameOptions options, std::string systemLanguage = "en-US",
                     const Core::IClock* clock = nullptr, Engine::Vec2 display = Engine::kReferenceSize);
    ~GameRun();

    // Runs frames until `condition` holds; gives up after `maxFrames` frames and kWaitCap of wall time,
    // whichever comes later. Backends answer from their own threads, so the loop yields between frames;
    // the game's own timing is the virtual clock's.
    static constexpr std::chrono::seconds kWaitCap{60};
    bool Until(const std::function<bool()>& condition, int maxFrames = 20000);
    // True when the active scene has this name and no other scene is loaded.
    bool OnlyScene(const std::string& name);
    bool SceneLoaded(const std::string& name);

    Engine::HeadlessPlatform platform;
    Engine::Application app;
    std::unique_ptr<GameApp> game;
    Engine::TestDriver driver;
    bool started = false;
    std::string error;
};

// A floorbreaker-server on 127.0.0.1 with its database in `folder`; stopped (SIGTERM) at the end.
class ServerProcess {
public:
    ServerProcess(const std::filesystem::path& folder, const std::string& extraConfig = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    bool Running() const { return _pid > 0; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port); }

private:
    pid_t _pid = -1;
    int _port = 0;
};

} // namespace Varnel::Testing
