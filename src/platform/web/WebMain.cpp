// floorbreaker-web: the game in the page. The page mounts the IndexedDB-backed save folder, loads it, and
// calls fb_web_start; from then on the loop runs on the browser's animation frames. The backend is the
// server that served the page.
#include "bot/PlayerBot.h"
#include "engine/loop/Application.h"
#include "engine/object/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/app/GameApp.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/web/FetchBackend.h"
#include "platform/web/PageProbe.h"
#include "platform/web/WebAudioDevice.h"
#include "platform/web/WebPlatform.h"
#include "tables/TableResources.h"

#include <cstdio>
#include <deque>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace {

constexpr double kSaveEveryMs = 2000.0;

// The JavaScript below is not C++ to format.
// clang-format off
// Writes the save folder to IndexedDB (one transaction: all of it or nothing). A write still going
// when the next is asked for is followed by one more, so the last state always reaches the store.
EM_JS(void, fb_sync_save, (), {
    if (Module.fbSyncing) {
        Module.fbSyncAgain = true;
        return;
    }
    Module.fbSyncing = true;
    FS.syncfs(
        false, (error) => {
            Module.fbSyncing = false;
            if (error) console.warn('floorbreaker: the save could not be written', error);
            if (Module.fbSyncAgain) {
                Module.fbSyncAgain = false;
                Module._fb_web_sync();
            }
            if (Module.onSaveWritten) Module.onSaveWritten(!error);
        });
});

EM_JS(void, fb_mount_save, (const char* path), {
    const folder = UTF8ToString(path);
    FS.mkdirTree(folder);
    FS.mount(IDBFS, {}, folder);
    FS.syncfs(
        true, (error) => {
            if (error) console.warn('floorbreaker: the save could not be read', error);
            Module._fb_web_start();
        });
});

// The game-services sign-in asks for its development e-mail address.
EM_JS(int, fb_prompt_email, (char* out, int size), {
    const email = window.prompt('Game services sign-in (development): e-mail address?', "");
    if (email === null) return 0;
    stringToUTF8(email, out, size);
    return 1;
});

// When the main scene first stands alone, on the page's clock (the start-up figure).
EM_JS(void, fb_mark_main_scene, (), {
    if (window.floorbreaker) window.floorbreaker.mainAt = performance.now();
});

// ?bot=N&seed=S: N actions of the bot (0: none), and its seed.
EM_JS(int, fb_query_number, (const char* name, int fallback), {
    const value = new URLSearchParams(location.search).get(UTF8ToString(name));
    const number = value === null ? NaN : parseInt(value, 10);
    return isNaN(number) ? fallback : number;
});

EM_JS(void, fb_report_started, (int ok, const char* message), {
    if (Module.onGameStarted) Module.onGameStarted(!!ok, UTF8ToString(message));
});
// clang-format on

std::string CountryOf(const std::string& languageTag) {
    const auto dash = languageTag.find_last_of("-_");
    if (dash == std::string::npos || languageTag.size() - dash != 3) return {};
    std::string country = languageTag.substr(dash + 1);
    for (char& c : country)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return country;
}

struct WebGame {
    Engine::WebPlatform platform;
    Engine::WebAudioDevice audio;
    Engine::Application app{&platform, Engine::ApplicationOptions{false, 60}};
    std::unique_ptr<Varnel::GameApp> client;
    Engine::PageProbe probe{app, platform};
    // Milliseconds of the last frames (performance.now() around one frame, drawing and presenting
    // included), for the page's figures.
    std::deque<double> frameMs;
    std::deque<double> presentMs; // of which handing the frame to the canvas
    double lastSave = 0.0;
    bool hidden = false;
    bool mainSceneMarked = false;
};

WebGame* gGame = nullptr;

void Frame() {
    WebGame& game = *gGame;
    const double start = emscripten_get_now();
    game.app.RunFrame();
    const double now = emscripten_get_now();
    game.frameMs.push_back(now - start);
    game.presentMs.push_back(game.platform.LastPresentMs());
    if (game.frameMs.size() > 4096) game.frameMs.pop_front();
    if (game.presentMs.size() > 4096) game.presentMs.pop_front();
    if (!game.mainSceneMarked) {
        const auto loaded = game.app.Scenes().LoadedScenes();
        if (loaded.size() == 1 && loaded.front()->Name() == "SceneMain") {
            game.mainSceneMarked = true;
            fb_mark_main_scene();
        }
    }
    if (now - game.lastSave > kSaveEveryMs) {
        game.lastSave = now;
        fb_sync_save();
    }
}

// Hidden (another app, the screen off): the game hears the pause in one last frame, the save is written
// and no more frames run until the page shows again.
EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    if (!gGame) return EM_FALSE;
    WebGame& game = *gGame;
    const bool hidden = event->hidden != 0;
    if (hidden == game.hidden) return EM_FALSE;
    game.hidden = hidden;
    if (hidden) {
        game.platform.Queue(Engine::InputEvent::Of(Engine::EInputType::Pause));
        game.app.RunFrame();
        game.audio.SetHidden(true);
        fb_sync_save();
        emscripten_pause_main_loop();
    } else {
        game.platform.Queue(Engine::InputEvent::Of(Engine::EInputType::Resume));
        game.audio.SetHidden(false);
        emscripten_resume_main_loop();
    }
    return EM_FALSE;
}

} // namespace

// The tests' questions (PageProbe) and the frame times, as JSON text.
extern "C" EMSCRIPTEN_KEEPALIVE const char* fb_web_probe(const char* kind, const char* argument) {
    static std::string answer;
    const std::string what = kind;
    if (!gGame) {
        answer = "null";
    } else if (what == "locate") {
        answer = gGame->probe.Locate(argument);
    } else if (what == "text") {
        answer = gGame->probe.Text(argument);
    } else if (what == "inventory") {
        answer = gGame->probe.Inventory();
    } else if (what == "fits") {
        answer = gGame->probe.Fits();
    } else if (what == "state") {
        answer = gGame->probe.State();
    } else if (what == "frames") {
        answer = nlohmann::json(std::vector<double>(gGame->frameMs.begin(), gGame->frameMs.end())).dump();
        gGame->frameMs.clear();
    } else if (what == "present") {
        answer = nlohmann::json(std::vector<double>(gGame->presentMs.begin(), gGame->presentMs.end())).dump();
        gGame->presentMs.clear();
    } else {
        answer = "null";
    }
    return answer.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE void fb_web_sync() {
    fb_sync_save();
}

// The bot plays on the virtual clock through the headless platform and the test driver, with the
// backend answering each request at once, and prints its progress and report on the console.
int RunBot(int actions, int seed) {
    Engine::HeadlessOptions headless;
    headless.dataPath = Engine::WebPlatform::kDataPath;
    headless.display = {1080.0f, 2340.0f};
    Engine::HeadlessPlatform platform(headless);
    Engine::Application app(&platform, Engine::ApplicationOptions{true, 60});
    Varnel::TableResources::SetRoot("/assets/tables");
    Varnel::GameOptions options;
    options.dataDirectory = Engine::WebPlatform::kDataPath;
    options.assetDirectory = "/assets";
    options.packDirectory = "/packs";
    options.makeBackend =
        [](Core::MainThreadDispatcher& dispatcher) -> std::shared_ptr<Varnel::Web::IBackend> {
        Varnel::Web::FetchBackend::Options backend;
        backend.dataDirectory = Engine::WebPlatform::kDataPath;
        backend.synchronous = true;
        auto made = std::make_shared<Varnel::Web::FetchBackend>(dispatcher, std::move(backend));
        made->Start();
        return made;
    };
    Varnel::GameApp client(app, &platform.Audio(), std::move(options));
    std::string error;
    if (!client.Start(error)) {
        std::printf("bot: the game could not start: %s\n", error.c_str());
        return 1;
    }
    Bot::BotOptions bot;
    bot.actions = actions;
    bot.seed = static_cast<std::uint32_t>(seed);
    bot.progressEvery = 50;
    bot.out = &std::cout;
    const Bot::BotReport report = Bot::PlayerBot(app, platform, bot).Play();
    std::cout << "bot: " << report.actions << " actions, " << report.battles << " battles ("
              << report.stageClears << " won), " << report.towerRuns << " tower runs, " << report.upgrades
              << " upgrades, " << report.draws << " draws, " << report.combines << " combines, "
              << report.equips << " equips" << std::endl;
    const Bot::ScreenState& last = report.last;
    std::cout << "bot: last screen gold " << last.gold.value_or(-1) << " diamonds "
              << last.diamonds.value_or(-1) << " tickets " << last.tickets.value_or(-1) << " atk "
              << last.atkLevel << " hp " << last.hpLevel << " open stage " << last.openStage
              << " tower floor " << last.towerFloor << std::endl;
    if (!report.Ok()) std::cout << "bot: problem: " << report.problems.front() << std::endl;
    std::cout << "bot: " << (report.Ok() ? "done" : "failed") << std::endl;
    return report.Ok() ? 0 : 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE void fb_web_start() {
    if (gGame) return;
    if (const int actions = fb_query_number("bot", 0); actions > 0) {
        const int status = RunBot(actions, fb_query_number("seed", 1));
        fb_sync_save();
        fb_report_started(status == 0 ? 1 : 0, status == 0 ? "" : "the bot found a problem");
        return;
    }
    gGame = new WebGame();
    WebGame& game = *gGame;
    Varnel::TableResources::SetRoot("/assets/tables");
    Varnel::GameOptions options;
    options.dataDirectory = Engine::WebPlatform::kDataPath;
    options.assetDirectory = "/assets";
    options.packDirectory = "/packs";
    options.emailPrompt = [](std::function<void(std::optional<std::string>)> answer) {
        char email[256] = {};
        if (fb_prompt_email(email, sizeof email) != 0)
            answer(std::string(email));
        else
            answer(std::nullopt);
    };
    const std::string country = CountryOf(game.platform.SystemLanguage());
    // The game-services sign-in asks the page's own server for its development code.
    auto fetch = std::make_shared<std::weak_ptr<Varnel::Web::FetchBackend>>();
    options.makeBackend =
        [country, fetch](Core::MainThreadDispatcher& dispatcher) -> std::shared_ptr<Varnel::Web::IBackend> {
        Varnel::Web::FetchBackend::Options backend;
        backend.dataDirectory = Engine::WebPlatform::kDataPath;
        backend.country = country;
        auto made = std::make_shared<Varnel::Web::FetchBackend>(dispatcher, std::move(backend));
        made->Start();
        *fetch = made;
        return made;
    };
    options.developmentCode = [fetch](const std::string& email, std::function<void(std::string)> done) {
        const auto backend = fetch->lock();
        if (!backend) return done({});
        backend->DevelopmentCode(email,
                                 [done = std::move(done)](const Varnel::Web::DevelopmentCodeResponse& reply) {
                                     done(reply.HasErrors ? std::string() : reply.Code);
                                 });
    };
    game.client = std::make_unique<Varnel::GameApp>(game.app, &game.audio, std::move(options));
    std::string error;
    if (!game.client->Start(error)) {
        std::fprintf(stderr, "floorbreaker: %s\n", error.c_str());
        fb_report_started(0, error.c_str());
        return;
    }
    for (const auto& warning : game.client->Warnings())
        std::fprintf(stderr, "floorbreaker: %s\n", warning.c_str());
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
    fb_report_started(1, "");
    emscripten_set_main_loop(Frame, 0, 0);
}

int main() {
    fb_mount_save(Engine::WebPlatform::kDataPath);
    return 0;
}
