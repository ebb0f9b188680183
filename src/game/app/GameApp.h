// The wiring of the game client: the services (preferences, texts, sound, deployment settings,
// analytics), the backend (embedded with its SQLite file in the data directory, or a floorbreaker-server
// over HTTP), the game shell, the sign-in, the house advertising service, and the three scenes. One
// GameApp runs on one Application; destroying it takes all of that down again.
#pragma once

#include "core/MainThreadDispatcher.h"
#include "core/Subscription.h"
#include "game/app/DeploymentSettings.h"
#include "game/app/GameServicesSignIn.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class Application;
class AudioManager;
class IAudioDevice;
class IPlatform;
class Localization;
class PlayerPrefs;
} // namespace Engine

namespace Varnel {

namespace Web {
class IBackend;
}
class AnalyticsFile;
class PackReads;
class SoundPackLoad;
struct GameServices;

struct GameOptions {
    // The save, preferences, device id, analytics and game-services account. Empty: the platform's.
    std::filesystem::path dataDirectory;
    // The assets folder (terms.csv, tables) and the built packs.
    std::filesystem::path assetDirectory;
    std::filesystem::path packDirectory;
    // "https://host:port" or "http://host:port" of a floorbreaker-server; empty: the embedded backend.
    std::string serverUrl;
    // The deployment settings; empty: "deployment.toml" in the data directory when there is one.
    std::filesystem::path settingsFile;
    // How the desktop game-services sign-in asks for an e-mail address; empty: on the terminal when
    // there is one, else the FB_GAMESERVICES_EMAIL environment variable.
    DevelopmentSignIn::EmailPrompt emailPrompt;
    // The embedded backend's device id (tests); empty: the one stored in the data directory.
    std::string deviceId;
    // Makes the backend instead of the two above (tests: a scripted backend, a server of another
    // version). Called with the loop's dispatcher, which outlives the backend.
    std::function<std::shared_ptr<Web::IBackend>(Core::MainThreadDispatcher&)> makeBackend;
    // Asks the backend's development identity provider for a sign-in code for `email` (answering "" on
    // failure) when the backend made above is one the game does not know (the browser's).
    std::function<void(const std::string& email, std::function<void(std::string)> done)> developmentCode;
};

// "https://host:port" (TLS, port optional, default 443) or "http://host:port" (default 80). False with
// `error` for anything else.
bool ParseServerUrl(const std::string& url, std::string& host, int& port, bool& tls, std::string& error);

class GameApp {
public:
    // `audio` may be null (no sound). Nothing starts until Start.
    GameApp(Engine::Application& app, Engine::IAudioDevice* audio, GameOptions options);
    ~GameApp();
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    // Sets everything up and loads `scene` (the start scene unless given). False with `error` when
    // the game cannot run (an unknown scene, a bad server address, a bad settings file).
    bool Start(std::string& error, const std::string& scene = "SceneStart");

    // Problems that do not stop the game (a missing sound pack, an unreadable terms file).
    const std::vector<std::string>& Warnings() const { return _warnings; }
    // Registered scene names.
    static std::vector<std::string> SceneNames();
    const std::filesystem::path& DataDirectory() const { return _options.dataDirectory; }
    GameServices& Services() { return *_services; }
    const DeploymentSettings& Settings() const { return _settings; }

private:
    bool CreateBackend(std::string& error);
    // The embedded or HTTP backend of the desktop build.
    bool CreateNativeBackend(std::string& error);
    void CreateSignIn();
    void RegisterScenes();

    Engine::Application& _app;
    Engine::IAudioDevice* _audioDevice;
    GameOptions _options;
    DeploymentSettings _settings;
    std::vector<std::string> _warnings;
    std::unique_ptr<Engine::PlayerPrefs> _prefs;
    std::unique_ptr<Engine::Localization> _localization;
    std::unique_ptr<Engine::AudioManager> _audio;
    // After the audio manager and the warnings, which it uses.
    std::shared_ptr<SoundPackLoad> _sounds;
    std::unique_ptr<GameServices> _services;
    std::shared_ptr<AnalyticsFile> _analytics;
    std::shared_ptr<Web::IBackend> _backend;
    std::unique_ptr<PackReads> _packReads;
    Core::SubscriptionBag _subscriptions;
};

} // namespace Varnel
