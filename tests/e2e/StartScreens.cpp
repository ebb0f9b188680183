// Writes PNGs of the start-up screens (start scene, login menu, loading scene, store prompt, the main
// scene's first look, the interstitial) in every language on a tall and a wide phone, drawn by the
// software renderer: fb_start_screens OUTPUT_DIR.
#include "GameRun.h"
#include "game/ads/RewardAds.h"
#include "game/app/LoginManager.h"
#include "game/backends/EmbeddedBackend.h"
#include "game/screens/MessageBox.h"
#include "game/util/Utilize.h"

#include <cstdio>
#include <iostream>

namespace {

using namespace Varnel;
using namespace Varnel::Testing;

struct Screen {
    int width;
    int height;
    const char* name;
};

// Each shot is laid out on the phone's own aspect, as the game would be on it.
Engine::Vec2 Display(const Screen& screen) {
    return {static_cast<float>(screen.width), static_cast<float>(screen.height)};
}

constexpr const char* kMenuGuest = "SceneStart/MasterCanvas/LoginMenu/Panel/GuestBtn";

bool Save(GameRun& run, const std::filesystem::path& folder, const std::string& shot, const char* language,
          const Screen& screen) {
    const auto file = folder / (shot + "-" + language + "-" + screen.name + ".png");
    if (!run.driver.SaveFramePng(file, screen.width, screen.height)) {
        std::cerr << file.string() << ": " << run.driver.LastError() << "\n";
        return false;
    }
    return true;
}

bool ToMenu(GameRun& run) {
    if (!run.started || !run.Until([&] { return run.driver.IsVisible("SceneStart/MasterCanvas/LoginMenu"); }))
        return false;
    run.driver.RunFrames(30);
    return true;
}

bool Capture(const std::filesystem::path& folder, const char* language, const Screen& screen) {
    bool ok = true;
    TempDir data;
    {
        GameRun run(DefaultOptions(data.Path()), language, nullptr, Display(screen));
        if (!ToMenu(run)) return false;
        ok = Save(run, folder, "login", language, screen) && ok;
        if (!run.driver.Tap(kMenuGuest)) return false;
        if (!run.Until([&] { return run.SceneLoaded("SceneLoading"); })) return false;
        run.driver.RunFrames(36);
        ok = Save(run, folder, "loading", language, screen) && ok;
        // The main scene as a new player first sees it: the tutorial, the banner, a message box.
        if (!run.Until([&] { return run.OnlyScene("SceneMain"); })) return false;
        run.driver.RunFrames(60);
        ok = Save(run, folder, "tutorial", language, screen) && ok;
        UI::MessageBox::MessageBoxUtility::ShowMessage_YESNO(Utilize::Instance().GetLocalization("Exit_Msg"),
                                                             {}, {});
        run.driver.RunFrames(30);
        ok = Save(run, folder, "main", language, screen) && ok;
        // The house interstitial, over everything.
        RewardAds* ads = RewardAds::Find();
        if (ads == nullptr ||
            !run.Until([&] { return ads->interstitialAd && ads->interstitialAd->IsLoaded(); }))
            return false;
        ads->ShowInterstitialAds();
        run.driver.RunFrames(30);
        ok = Save(run, folder, "interstitial", language, screen) && ok;
    }
    {
        // The second start: the stored guest signs in without the menu.
        GameRun again(DefaultOptions(data.Path()), language);
        if (!again.Until([&] { return LoginManager::Instance().IsCompleteLogin.Value(); })) return false;
        // Signed in, its loading image faded, in the half second before the scene change.
        again.driver.RunFrames(15);
        ok = Save(again, folder, "start", language, screen) && ok;
    }
    {
        TempDir other;
        GameOptions options = DefaultOptions(other.Path());
        options.makeBackend =
            [&other](Core::MainThreadDispatcher& dispatcher) -> std::shared_ptr<Web::IBackend> {
            Web::EmbeddedBackend::Options embedded;
            embedded.dataDirectory = other.Path();
            embedded.config.clientVersion = "1.2";
            return std::make_shared<Web::EmbeddedBackend>(dispatcher, std::move(embedded));
        };
        GameRun run(std::move(options), language, nullptr, Display(screen));
        if (!ToMenu(run) || !run.driver.Tap(kMenuGuest)) return false;
        if (!run.Until([&] { return run.driver.IsVisible("SceneStart/MasterCanvas/GoMarket"); }))
            return false;
        run.driver.RunFrames(30);
        ok = Save(run, folder, "store", language, screen) && ok;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fb_start_screens OUTPUT_DIR\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const Screen screens[] = {{1080, 2400, "tall"}, {1536, 2048, "wide"}};
    bool ok = true;
    for (const char* language : {"en-US", "ko-KR", "ru-RU", "zh-TW"}) {
        for (const Screen& screen : screens) {
            if (!Capture(folder, language, screen)) {
                std::cerr << "fb_start_screens: " << language << " " << screen.name
                          << " did not get through\n";
                ok = false;
            }
        }
    }
    return ok ? 0 : 1;
}
