/*
 * Runs a whole game in the test process on the headless platform, and starts a real server as a
 * child process for it to talk to. A GameRun builds platform, application, game and driver in that
 * order and starts the game at once; tests then advance it frame by frame through Until, which
 * polls a condition after each frame. ServerProcess picks a loopback port, forks and execs the
 * server, and returns once the port accepts connections or the start has failed. Both waits share
 * the kWaitCap limit.
 */
#include "GameRun.h"

#include "engine/scene/SceneManager.h"
#include "game/app/LoginManager.h"
#include "game/state/DataManager.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Varnel::Testing {

GameOptions DefaultOptions(const std::filesystem::path& dataDirectory) {
    GameOptions options;
    options.dataDirectory = dataDirectory;
    options.assetDirectory = FB_ASSET_DIR;
    options.packDirectory = FB_PACK_DIR;
    // No terminal in a test: the game-services sign-in is declined unless a test answers.
    options.emailPrompt = [](std::function<void(std::optional<std::string>)> answer) {
        // Answers inside the call itself, so the prompt is not left pending across frames.
        answer(std::nullopt);
    };
    return options;
}

// Members are initialised in declaration order, which the code relies on: platform reads
// options.dataDirectory before options is moved into the game, and app and driver take references
// to members built before them. A null clock selects the virtual one.
GameRun::GameRun(GameOptions options, std::string systemLanguage, const Core::IClock* clock,
                 Engine::Vec2 display)
    : platform(Engine::HeadlessOptions{.systemLanguage = std::move(systemLanguage),
                                       .dataPath = options.dataDirectory,
                                       .internetReachable = true,
                                       .display = display}),
      app(&platform, Engine::ApplicationOptions{clock == nullptr, 60, clock}),
      game(std::make_unique<GameApp>(app, &platform.Audio(), std::move(options))), driver(app, platform) {
    // A failed start does not throw. It leaves started false and the reason in error, so callers
    // check started before driving the game.
    started = game->Start(error);
}

// The game is destroyed first, while driver, app and platform still exist. Left to member order,
// the driver would go before it.
GameRun::~GameRun() {
    game.reset();
}

bool GameRun::Until(const std::function<bool()>& condition, int maxFrames) {
    // Frames cost next to nothing, so on a busy machine a frame budget alone runs out before another
    // thread or process has answered: give up only once both the frames and the wall-clock cap are spent.
    const auto deadline = std::chrono::steady_clock::now() + kWaitCap;
    for (int i = 0;; ++i) {
        app.RunFrame();
        if (condition()) return true;
        // The condition is tested after the frame, so at least one frame runs. A condition that
        // stays false costs at least the 60 seconds of kWaitCap, even with a small maxFrames.
        if (i >= maxFrames && std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::yield();
    }
}

bool GameRun::SceneLoaded(const std::string& name) {
    return app.Scenes().GetSceneByName(name) != nullptr;
}

bool GameRun::OnlyScene(const std::string& name) {
    const auto scenes = app.Scenes().LoadedScenes();
    return scenes.size() == 1 && scenes.front()->Name() == name;
}

namespace {

int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname then reads back which one it gave. If
    // either call fails, the result stays 0.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Connects and closes again without sending anything, which is enough to tell that the server is
// listening.
bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

} // namespace

ServerProcess::ServerProcess(const std::filesystem::path& folder, const std::string& extraConfig) {
    _port = FreeLoopbackPort();
    const std::string listen = "127.0.0.1:" + std::to_string(_port);
    const std::string database = "sqlite:" + (folder / "server.db").string();
    std::string config;
    if (!extraConfig.empty()) {
        config = (folder / "server.toml").string();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the child can read it.
        std::ofstream(config) << extraConfig;
    }
    _pid = ::fork();
    // The child does nothing but exec, with strings prepared before the fork. If exec fails it
    // leaves through _exit, which skips the exit handlers and stream buffers copied from the test
    // process.
    if (_pid == 0) {
        if (config.empty()) {
            // A free metrics port, so servers of tests running side by side do not share the default one.
            ::execl(FB_SERVER_EXE, FB_SERVER_EXE, "--listen", listen.c_str(), "--db", database.c_str(),
                    "--metrics-listen", "127.0.0.1:0", "--log-level", "warn", static_cast<char*>(nullptr));
        } else {
            ::execl(FB_SERVER_EXE, FB_SERVER_EXE, "--listen", listen.c_str(), "--db", database.c_str(),
                    "--metrics-listen", "127.0.0.1:0", "--config", config.c_str(), "--log-level", "warn",
                    static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    // A freshly started server takes a while on a busy machine: wait until it accepts connections.
    const auto deadline = std::chrono::steady_clock::now() + GameRun::kWaitCap;
    // A failed fork gives -1 and skips the loop, leaving Running() false.
    while (_pid > 0 && !Accepts(_port)) {
        int status = 0;
        if (::waitpid(_pid, &status, WNOHANG) == _pid || std::chrono::steady_clock::now() >= deadline) {
            // Zero means the child still runs, so the deadline was what ended the wait and it has
            // to be stopped. If the first waitpid already reaped it, this call returns -1 and no
            // signal is sent.
            if (::waitpid(_pid, &status, WNOHANG) == 0) {
                ::kill(_pid, SIGTERM);
                ::waitpid(_pid, &status, 0);
            }
            // Marks the start as failed, and keeps the destructor from signalling a process id
            // that has been reaped.
            _pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ServerProcess::~ServerProcess() {
    // Nothing to stop when the start failed. Otherwise the blocking wait below reaps the child, so
    // the server has ended when the destructor returns.
    if (_pid <= 0) return;
    ::kill(_pid, SIGTERM);
    int status = 0;
    ::waitpid(_pid, &status, 0);
}

} // namespace Varnel::Testing
