/*
 * Brings the game up in a fixed order and takes it down again. Start settles the data directory,
 * makes the backend, loads settings, preferences, texts and sound, gathers them in one
 * GameServices, then installs the sign-in and registers and loads the scenes. Much of this is
 * reached through singletons and current pointers, so the destructor clears those before the
 * members behind them die. Sign-in codes travel from the backend through a callback made here to
 * the login.
 */
#include "game/app/GameApp.h"

#include "core/SingletonMono.h"
#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/platform/IPlatform.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/AudioManager.h"
#include "engine/services/Localization.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "game/ads/HouseAdService.h"
#include "game/app/AnalyticsFile.h"
#include "game/app/ApplicationCore.h"
#include "game/app/GameServices.h"
#include "game/app/GameShellImpl.h"
#include "game/app/LoginManager.h"
#include "game/app/MainSceneParts.h"
#include "game/app/SceneController.h"
#include "game/app/SceneStart.h"
#include "game/app/SoundPackLoad.h"
#include "game/app/layout/GameLayouts.h"
#ifndef __EMSCRIPTEN__
#include "game/backends/EmbeddedBackend.h"
#include "game/backends/HttpBackend.h"
#endif
#include "game/state/GameDocument.h"
#include "game/util/Utilize.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace Varnel {

namespace {

// Only SceneNames reads this list. RegisterScenes spells the same names itself, so a new or
// renamed scene has to be changed in both places.
constexpr const char* kScenes[] = {"SceneStart", "SceneLoading", "SceneMain"};

// Asks on the terminal, off the main thread, and answers on it. Without a terminal the address comes
// from FB_GAMESERVICES_EMAIL, or the sign-in is declined.
DevelopmentSignIn::EmailPrompt TerminalEmailPrompt(Core::MainThreadDispatcher& dispatcher) {
    // A non-empty variable wins even when there is a terminal. In that case, and when declining,
    // the answer is given before the prompt returns; only the terminal path answers later, through
    // the dispatcher.
    return [&dispatcher](std::function<void(std::optional<std::string>)> answer) {
        if (const char* email = std::getenv("FB_GAMESERVICES_EMAIL"); email != nullptr && *email != '\0') {
            answer(std::string(email));
            return;
        }
        if (isatty(STDIN_FILENO) == 0) {
            answer(std::nullopt);
            return;
        }
        // Reading a line blocks until the player presses Enter, which would freeze the frame loop
        // on the main thread.
        std::thread([&dispatcher, answer = std::move(answer)]() mutable {
            std::cout << "Game services sign-in (development): e-mail address? " << std::flush;
            std::string line;
            std::optional<std::string> email;
            // End of input leaves the address unset, which counts as declining. A blank line is
            // passed on as an empty string, which the sign-in then turns down as implausible.
            if (std::getline(std::cin, line)) email = line;
            dispatcher.Post([answer = std::move(answer), email] { answer(email); });
        }).detach();
    };
}

} // namespace

bool ParseServerUrl(const std::string& url, std::string& host, int& port, bool& tls, std::string& error) {
    tls = url.rfind("https://", 0) == 0;
    if (!tls && url.rfind("http://", 0) != 0) {
        error = "the server address must start with https:// or http:// (got \"" + url + "\")";
        return false;
    }
    std::string rest = url.substr(tls ? 8 : 7);
    if (const auto slash = rest.find('/'); slash != std::string::npos) {
        // Trailing slashes alone are tolerated and cut off; anything else after the first slash, a
        // query included, is refused.
        if (rest.find_first_not_of('/', slash) != std::string::npos) {
            error = "the server address takes no path: \"" + url + "\"";
            return false;
        }
        rest.resize(slash);
    }
    port = tls ? 443 : 80;
    if (const auto colon = rest.rfind(':'); colon != std::string::npos) {
        const std::string digits = rest.substr(colon + 1);
        int value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The whole text after the colon must be a number: "80x" stops early at the x, an empty
        // port does not parse, and 0 or 70000 is out of range.
        if (ec != std::errc() || end != digits.data() + digits.size() || value < 1 || value > 65535) {
            error = "bad port in the server address \"" + url + "\"";
            return false;
        }
        port = value;
        rest.resize(colon);
    }
    if (rest.empty()) {
        error = "no host in the server address \"" + url + "\"";
        return false;
    }
    host = rest;
    return true;
}

// Only stores its arguments. The application is kept by reference and used again in the
// destructor, so it must outlive this object.
GameApp::GameApp(Engine::Application& app, Engine::IAudioDevice* audio, GameOptions options)
    : _app(app), _audioDevice(audio), _options(std::move(options)) {}

GameApp::~GameApp() {
    // Scenes go first, while everything their components use is still here.
    _app.Scenes().UnloadAll();
    // These globals hold callbacks and pointers into this object; the translator, for one,
    // captures `this` and reads the localization. They are emptied here because the members are
    // destroyed only after this body ends. Each step also works when Start failed early and little
    // was set up.
    LoginManager::Instance().SetGameServices(nullptr);
    Web::Backend::Set(nullptr);
    _backend.reset();
    GameShell::Set(nullptr);
    Utilize::Instance().SetTranslator({});
    Utilize::Instance().SetAnalyticsSink(nullptr);
    GameServices::SetCurrent(nullptr);
}

std::vector<std::string> GameApp::SceneNames() {
    return {std::begin(kScenes), std::end(kScenes)};
}

// Runs once per object, and a false return leaves the earlier steps in place for the destructor to
// undo. Problems that end up in the warnings do not stop it.
bool GameApp::Start(std::string& error, const std::string& scene) {
    // The asset packs are read from here on, while the rest is set up and the backend comes up.
    _packReads = std::make_unique<PackReads>();
    // Only the start scene takes these reads, so starting with another scene leaves the reader
    // idle, though the services still point to it.
    if (scene == "SceneStart") _packReads->Start(_options.packDirectory);
    if (_options.dataDirectory.empty()) {
        Engine::IPlatform* platform = _app.Platform();
        if (platform == nullptr) {
            error = "no data directory given and no platform to ask for one";
            return false;
        }
        // Stored back into the options, so the backend, the preferences and DataDirectory() all
        // use the same folder.
        _options.dataDirectory = platform->DataPath();
    }
    std::error_code ec;
    std::filesystem::create_directories(_options.dataDirectory, ec);
    if (ec) {
        error = "cannot create the data directory " + _options.dataDirectory.string() + ": " + ec.message();
        return false;
    }
    // The backend first: the embedded one starts its service on its own thread meanwhile.
    if (!CreateBackend(error)) return false;

    // Deployment settings.
    std::filesystem::path settingsFile = _options.settingsFile;
    // The file in the data directory is optional and skipped when absent. Once a file is chosen,
    // by either route, a failure to load it stops the start.
    if (settingsFile.empty() && std::filesystem::exists(_options.dataDirectory / "deployment.toml"))
        settingsFile = _options.dataDirectory / "deployment.toml";
    if (!settingsFile.empty() && !_settings.LoadFile(settingsFile, error)) return false;
    GameDocument::Instance().SetIdentifierSettings(_settings.identifiers);

    // Preferences, texts, sound.
    _prefs = std::make_unique<Engine::PlayerPrefs>(_options.dataDirectory / "prefs.json");
    if (!_prefs->LastError().empty()) _warnings.push_back(_prefs->LastError());
    _prefs->MakeCurrent();
    _localization = std::make_unique<Engine::Localization>();
    std::string warning;
    if (!_localization->LoadCsvFile(_options.assetDirectory / "localization" / "terms.csv", warning))
        _warnings.push_back(warning);
    _localization->MakeCurrent();
    _subscriptions += _localization->LanguageChanged.Connect(
        [this](const std::string&) { Engine::Text::SetDefaultLanguage(_localization->TextLanguage()); });
    // Returns nothing for an unknown key rather than an empty text, so the caller can tell a
    // missing term from a translated one.
    Utilize::Instance().SetTranslator([this](std::string_view key) -> std::optional<std::string> {
        if (!_localization->HasTerm(key)) return std::nullopt;
        return _localization->GetTranslation(key);
    });
    if (_audioDevice != nullptr) {
        _audio = std::make_unique<Engine::AudioManager>(*_audioDevice);
        // Decoded meanwhile; the main scene's music waits for it at the latest.
        _sounds = std::make_shared<SoundPackLoad>(*_audio, _warnings);
        // The same string may still hold the terms file's message, so it is emptied before reuse.
        warning.clear();
        if (!_sounds->Begin(_options.packDirectory / "sound.pack", _app.Dispatcher(), warning))
            _warnings.push_back(warning);
        _audio->MakeCurrent();
    }
    _analytics = std::make_shared<AnalyticsFile>(_options.dataDirectory / "analytics.jsonl");
    Utilize::Instance().SetAnalyticsSink(_analytics);

    // Built after everything it refers to: preferences, texts and settings are held by reference,
    // and the pointers to sound are null without an audio device. The two empty lists at the end
    // are the main scene's pictures and backdrops, filled in later.
    _services = std::make_unique<GameServices>(GameServices{*_prefs,
                                                            *_localization,
                                                            _audio.get(),
                                                            _app.Platform(),
                                                            _settings,
                                                            _options.packDirectory,
                                                            _options.dataDirectory,
                                                            _packReads.get(),
                                                            _sounds.get(),
                                                            {},
                                                            {}});
    GameServices::SetCurrent(_services.get());

    GameShell::Set(std::make_shared<GameShellImpl>());
    CreateSignIn();
    LoginManager::Instance().SetRedirectUri(_settings.redirectUri);
    Util::SceneController::SceneController::SetAppIsClosing(false);
    // A run of the game starts signed out.
    LoginManager::Instance().IsCompleteLogin.SetValue(false);

    // The house advertising service lives above the scenes.
    Engine::Node& ads = _app.CreateNode("HouseAds", Engine::ETransformKind::Rect);
    ads.DontDestroyOnLoad();
    ads.AddComponent<Ads::HouseAdService>().Configure(_settings.houseAds);

    RegisterGameParts();
    RegisterScenes();
    // Can be checked only after registration; an unknown name therefore fails late, with the
    // services already set up.
    if (!_app.Scenes().IsRegistered(scene)) {
        error = "no scene named \"" + scene + "\"";
        return false;
    }
    _app.Scenes().LoadSceneAsync(scene);
    // Built now rather than at the end of the first frame, so the first frame already shows it.
    _app.Scenes().BuildPending();
    // The embedded service comes up in a few milliseconds on its thread. Waiting for it here, never
    // longer than a frame, lets the start scene build in its first frame rather than one frame later.
#ifndef __EMSCRIPTEN__
    if (auto* embedded = dynamic_cast<Web::EmbeddedBackend*>(_backend.get()))
        embedded->WaitForStart(std::chrono::milliseconds(1000 / ApplicationCore::kFrameRate));
#endif
    return true;
}

// A backend maker in the options takes precedence over the server address and the device id, which
// are then not used here.
bool GameApp::CreateBackend(std::string& error) {
    if (_options.makeBackend) {
        _backend = _options.makeBackend(_app.Dispatcher());
        if (!_backend) {
            error = "no backend was made";
            return false;
        }
    } else {
#ifdef __EMSCRIPTEN__
        // The browser platform always brings its own backend.
        error = "the browser build needs a backend made by its platform";
        return false;
#else
        if (!CreateNativeBackend(error)) return false;
#endif
    }
    // Published only once a backend exists, so a failure above leaves the global one untouched.
    Web::Backend::Set(_backend);
    return true;
}

#ifndef __EMSCRIPTEN__
bool GameApp::CreateNativeBackend(std::string& error) {
    if (_options.serverUrl.empty()) {
        Web::EmbeddedBackend::Options options;
        options.dataDirectory = _options.dataDirectory;
        options.deviceId = _options.deviceId;
        _backend = std::make_shared<Web::EmbeddedBackend>(_app.Dispatcher(), std::move(options));
    } else {
        Web::HttpBackend::Options options;
        // Fills host, port and TLS straight into the options; a malformed address stops the start
        // before any HTTP backend is made.
        if (!ParseServerUrl(_options.serverUrl, options.host, options.port, options.tls, error)) return false;
        options.dataDirectory = _options.dataDirectory;
        options.deviceId = _options.deviceId;
        _backend = std::make_shared<Web::HttpBackend>(_app.Dispatcher(), std::move(options));
    }
    return true;
}
#endif

// Needs the backend to exist already, since the code source below is tied to it.
void GameApp::CreateSignIn() {
    // The login singleton keeps this callback, so a weak pointer is used to let the destructor
    // really release the backend.
    std::weak_ptr<Web::IBackend> weak = _backend;
    auto codes = [weak, developmentCode = _options.developmentCode](const std::string& email,
                                                                    std::function<void(std::string)> done) {
        // A source given in the options is asked first, whatever kind of backend is running.
        if (developmentCode) return developmentCode(email, std::move(done));
#ifndef __EMSCRIPTEN__
        auto backend = weak.lock();
        auto answer = [done](const Web::DevelopmentCodeResponse& reply) {
            // An error is passed on as an empty code, which the sign-in reads as failure.
            done(reply.HasErrors ? std::string() : reply.Code);
        };
        if (auto* embedded = dynamic_cast<Web::EmbeddedBackend*>(backend.get())) {
            embedded->DevelopmentCode(email, answer);
            return;
        }
        if (auto* http = dynamic_cast<Web::HttpBackend*>(backend.get())) {
            http->DevelopmentCode(email, answer);
            return;
        }
#else
        (void)weak;
#endif
        // Reached when the backend is gone or of an unknown kind. Answering with an empty code
        // still completes the sign-in attempt instead of leaving it waiting.
        done({});
    };
    auto prompt = _options.emailPrompt ? _options.emailPrompt : TerminalEmailPrompt(_app.Dispatcher());
    LoginManager::Instance().SetGameServices(std::make_shared<DevelopmentSignIn>(
        _options.dataDirectory / "gameservices.json", std::move(prompt), std::move(codes)));
}

// The builders keep a reference to the services object, so it must exist before this call and must
// not be replaced while a scene can still be built.
void GameApp::RegisterScenes() {
    auto& scenes = _app.Scenes();
    GameServices& services = *_services;
    scenes.Register("SceneStart",
                    [&services](Engine::Scene& scene) { Layout::BuildSceneStart(scene, services); });
    scenes.Register("SceneLoading",
                    [&services](Engine::Scene& scene) { Layout::BuildSceneLoading(scene, services); });
    scenes.Register("SceneMain",
                    [&services](Engine::Scene& scene) { Layout::BuildSceneMain(scene, services); });
}

} // namespace Varnel
