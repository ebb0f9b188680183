// From launch to the main scene, headless: the start flags, the login menu, guest and game-services
// sign-in, the loading scene's bar, the store prompt, a failed sign-in, and a real server over HTTP.
#include "GameRun.h"
#include "core/Clock.h"
#include "core/Subscription.h"
#include "engine/object/Node.h"
#include "engine/render/DrawList.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/AudioManager.h"
#include "engine/services/Localization.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/ui/Slider.h"
#include "game/ads/RewardAds.h"
#include "game/app/DeploymentSettings.h"
#include "game/app/GameServices.h"
#include "game/app/LoginManager.h"
#include "game/app/SceneStart.h"
#include "game/backends/EmbeddedBackend.h"
#include "game/net/ScriptedBackend.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/util/Utilize.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>

namespace Varnel::Testing {
namespace {

constexpr const char* kLoginMenu = "SceneStart/MasterCanvas/LoginMenu";
constexpr const char* kMenuGuest = "SceneStart/MasterCanvas/LoginMenu/Panel/GuestBtn";
constexpr const char* kMenuGoogle = "SceneStart/MasterCanvas/LoginMenu/Panel/GoogleBtn";
constexpr const char* kGoMarket = "SceneStart/MasterCanvas/GoMarket";
constexpr const char* kStartLoading = "SceneStart/MasterCanvas/Loading";

// Gives null while the start scene's node does not exist, both before it is built and after the
// scene is gone, so callers that poll every frame have to check the result.
SceneStart* StartDriver(GameRun& run) {
    Engine::Node* node = run.driver.Find("SceneStart/SceneStart");
    return node != nullptr ? node->GetComponent<SceneStart>() : nullptr;
}

// Reads the running game's preferences. The default of -1 stands for nothing stored, which the
// failure and link tests rely on.
int StoredLoginType() {
    return Engine::PlayerPrefs::Current()->GetInt("logintype", -1);
}

// Watches a run frame by frame from the loading scene's arrival to the main scene standing alone, and
// the bar's every value (the switch may come in the frame the bar fills, before that frame is drawn).
struct SceneSwitch {
    // Both times are in seconds on the application's clock, and a negative value means the moment
    // has not been seen yet.
    double loadingAt = -1.0;
    double mainAt = -1.0;
    // Holds the highest value the bar has reached, not its latest one.
    float barAtSwitch = 0.0f;
    // Keeps the slider listener alive. The listener refers back to this struct, so the struct must
    // stay where it is while subscribed and should be declared after the run, to be released
    // before the game goes.
    Core::Subscription bar;
};

// Fills in the struct while running frames and returns false if the main scene is never reached. A
// loadingAt that is still negative after success means the loading scene was never noticed.
bool RunToMainScene(GameRun& run, SceneSwitch& seen) {
    return run.Until([&] {
        if (seen.loadingAt < 0.0 && run.SceneLoaded("SceneLoading")) {
            seen.loadingAt = run.app.Time();
            if (Engine::Node* node = run.driver.Find("SceneLoading/MasterCanvas/Progress")) {
                auto* slider = node->GetComponent<Engine::Slider>();
                // The value the bar already has is taken first, because the listener added next
                // hears of later changes.
                seen.barAtSwitch = slider->NormalizedValue();
                seen.bar = slider->OnValueChanged([&seen, slider](const float&) {
                    // Taking the maximum means that a reset of the bar while the scene is being
                    // torn down cannot hide that it had filled.
                    seen.barAtSwitch = std::max(seen.barAtSwitch, slider->NormalizedValue());
                });
            }
        }
        // The main scene being loaded is not enough: the wait ends only when no other scene stands
        // beside it, so the loading scene must be gone too.
        if (!run.OnlyScene("SceneMain")) return false;
        seen.mainAt = run.app.Time();
        return true;
    });
}

// The menu must not show before every start flag is set; returns once it is shown.
bool MenuAfterAllFlags(GameRun& run, bool& shownEarly) {
    shownEarly = false;
    return run.Until([&] {
        const bool shown = run.driver.IsVisible(kLoginMenu);
        SceneStart* start = StartDriver(run);
        // A visible menu with no SceneStart component to ask also counts as early. The wait ends
        // at the first sighting, so the flag describes that moment alone.
        if (shown && (start == nullptr || !start->IsCompleted())) shownEarly = true;
        return shown;
    });
}

// Both runs use one data folder, and the first run is destroyed before the second starts. What the
// second finds is therefore only what the first left on disk.
TEST(Startup, FirstStartGuestThenSecondStartWithoutTheMenu) {
    TempDir data;
    {
        GameRun run(DefaultOptions(data.Path()));
        ASSERT_TRUE(run.started) << run.error;
        bool shownEarly = false;
        ASSERT_TRUE(MenuAfterAllFlags(run, shownEarly));
        EXPECT_FALSE(shownEarly);
        EXPECT_FALSE(LoginManager::Instance().IsCompleteLogin.Value());
        // Let the menu's pop animation finish so the button sits where a player sees it.
        run.driver.RunFrames(30);
        EXPECT_FALSE(run.driver.IsVisible(kStartLoading));
        ASSERT_TRUE(run.driver.Tap(kMenuGuest)) << run.driver.LastError();

        SceneSwitch seen;
        ASSERT_TRUE(RunToMainScene(run, seen));
        ASSERT_GE(seen.loadingAt, 0.0) << "the main scene came without the loading scene";
        // The bar must take at least one second. The small tolerance absorbs rounding when two
        // floating-point times are subtracted.
        EXPECT_GE(seen.mainAt - seen.loadingAt, 1.0 - 1e-6);
        EXPECT_GE(seen.barAtSwitch, 1.0f);
        EXPECT_TRUE(LoginManager::Instance().IsCompleteLogin.Value());
        EXPECT_EQ(StoredLoginType(), static_cast<int>(ELoginType::Guest));
        EXPECT_TRUE(GameDocument::Instance().IsTutorial) << "a new account is a new player";
        // A non-empty token shows that the account data reached the game's state, beyond the
        // sign-in flag being set.
        EXPECT_FALSE(DataManager::Instance().USER.token.Value().empty());
    }
    {
        GameRun run(DefaultOptions(data.Path()));
        ASSERT_TRUE(run.started) << run.error;
        bool menuShown = false;
        ASSERT_TRUE(run.Until([&] {
            // Remembered across frames, because by the time the main scene stands alone the menu
            // is gone and a single check at the end would prove nothing.
            menuShown = menuShown || run.driver.IsVisible(kLoginMenu);
            return run.OnlyScene("SceneMain");
        }));
        EXPECT_FALSE(menuShown);
        EXPECT_FALSE(GameDocument::Instance().IsTutorial) << "the same device signs in to its account";
    }
}

TEST(Startup, GameServicesSignInAsksOnceThenContinuesWithAFreshCode) {
    TempDir data;
    int asked = 0;
    // Makes fresh options for each run, all over the same folder and the same counter, so the
    // second start looks like the same device coming back.
    auto options = [&] {
        GameOptions result = DefaultOptions(data.Path());
        result.emailPrompt = [&asked](std::function<void(std::optional<std::string>)> answer) {
            ++asked;
            // Answers from inside the prompt call itself, before it returns, so no frame passes
            // between the question and the answer.
            answer(std::string("climber@example.com"));
        };
        return result;
    };
    {
        GameRun run(options());
        ASSERT_TRUE(run.started) << run.error;
        bool shownEarly = false;
        ASSERT_TRUE(MenuAfterAllFlags(run, shownEarly));
        run.driver.RunFrames(30);
        ASSERT_TRUE(run.driver.Tap(kMenuGoogle)) << run.driver.LastError();
        SceneSwitch seen;
        ASSERT_TRUE(RunToMainScene(run, seen));
        EXPECT_EQ(StoredLoginType(), static_cast<int>(ELoginType::Google));
    }
    {
        GameRun run(options());
        ASSERT_TRUE(run.started) << run.error;
        SceneSwitch seen;
        ASSERT_TRUE(RunToMainScene(run, seen));
        EXPECT_FALSE(GameDocument::Instance().IsTutorial);
    }
    // Checked over both runs together: the first asks once, and the second reaches the main scene
    // without asking again.
    EXPECT_EQ(asked, 1);
}

TEST(Startup, AnotherVersionShowsTheStorePrompt) {
    TempDir data;
    GameOptions options = DefaultOptions(data.Path());
    // Captures the folder by reference, so the TempDir has to outlive the start of the run. The
    // version given here differs from the "1.1" with which the scripted sign-ins get through.
    options.makeBackend = [&data](Core::MainThreadDispatcher& dispatcher) -> std::shared_ptr<Web::IBackend> {
        Web::EmbeddedBackend::Options embedded;
        embedded.dataDirectory = data.Path();
        embedded.config.clientVersion = "1.2";
        return std::make_shared<Web::EmbeddedBackend>(dispatcher, std::move(embedded));
    };
    GameRun run(std::move(options));
    ASSERT_TRUE(run.started) << run.error;
    bool shownEarly = false;
    ASSERT_TRUE(MenuAfterAllFlags(run, shownEarly));
    run.driver.RunFrames(30);
    ASSERT_TRUE(run.driver.Tap(kMenuGuest)) << run.driver.LastError();
    ASSERT_TRUE(run.Until([&] { return run.driver.IsVisible(kGoMarket); }));
    // The login type is stored even though the version stops the player, unlike a refused sign-in,
    // which stores nothing.
    EXPECT_EQ(StoredLoginType(), static_cast<int>(ELoginType::Guest));
    // Waits well beyond the 30 frames that normally pass before the loading scene comes, so a
    // start that wrongly went on would show itself here.
    run.driver.RunFrames(120);
    EXPECT_FALSE(LoginManager::Instance().IsCompleteLogin.Value());
    EXPECT_FALSE(run.SceneLoaded("SceneLoading"));
    EXPECT_FALSE(run.driver.IsVisible(kStartLoading));
    EXPECT_FALSE(run.driver.IsVisible(kLoginMenu)) << "the prompt is the only way on";
    EXPECT_FALSE(run.driver.IsVisible("SceneStart/MasterCanvas/Background/Buttons"));
}

TEST(Startup, EveryOtherVersionTextStopsAtTheStorePrompt) {
    // The version must match as exact text. A newer version stops the start just as an older one
    // does, and "1.1 " with its trailing space is not taken for "1.1". Missing, null and empty
    // data count as a mismatch too.
    const struct {
        const char* name;
        const char* scriptData;
    } cases[] = {
        {"older", R"({"version":"1.0"})"},
        {"newer", R"({"version":"1.2"})"},
        {"missing member", R"({})"},
        {"null", R"({"version":null})"},
        {"no script data", ""},
        {"padded", R"({"version":"1.1 "})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so a login type stored by one case cannot satisfy the check
        // in the next.
        TempDir data;
        GameRun run(DefaultOptions(data.Path()));
        bool shownEarly = false;
        ASSERT_TRUE(MenuAfterAllFlags(run, shownEarly));
        // The reply is built by hand and passed straight to LoginPrgress, so the backend takes no
        // part and the script data can be malformed at will.
        Web::AuthenticationResponse reply;
        reply.NewPlayer = true;
        reply.AuthToken = "token";
        reply.ScriptData = c.scriptData;
        // Set to the opposite of what the reply's NewPlayer should lead to, so the check below
        // cannot pass on a leftover value.
        GameDocument::Instance().IsTutorial = false;
        LoginManager::Instance().LoginPrgress(ELoginType::Guest, reply);
        run.driver.RunFrames(30);
        EXPECT_TRUE(run.driver.IsVisible(kGoMarket));
        EXPECT_EQ(StoredLoginType(), static_cast<int>(ELoginType::Guest));
        EXPECT_TRUE(GameDocument::Instance().IsTutorial);
        EXPECT_FALSE(LoginManager::Instance().IsCompleteLogin.Value());
    }
}

TEST(Startup, AGameServicesSignInOrLinkThatFailsSaysWhy) {
    constexpr const char* kOk = "SceneStart/MasterCanvas/MessageBox_OK";
    // Runs the same failure twice, as a sign-in and as an account link. The two must show
    // different messages but leave the game in the same state.
    for (const bool linking : {false, true}) {
        SCOPED_TRACE(linking ? "link" : "sign-in");
        TempDir data;
        GameOptions options = DefaultOptions(data.Path());
        // The player backs out of the account prompt: the sign-in library reports a failure.
        options.emailPrompt = [](std::function<void(std::optional<std::string>)> answer) {
            answer(std::nullopt);
        };
        GameRun run(std::move(options));
        bool shownEarly = false;
        ASSERT_TRUE(MenuAfterAllFlags(run, shownEarly));
        int linked = 0;
        // The second argument chooses the path: an empty action asks for a sign-in, while a set
        // one asks for a link and is to be called only on success.
        LoginManager::Instance().SocialLogin(ELoginType::Google,
                                             linking ? std::function<void()>([&] { ++linked; }) : nullptr);
        ASSERT_TRUE(run.Until([&] { return run.driver.IsVisible(kOk); }));
        EXPECT_EQ(run.driver.GetText(std::string(kOk) + "/Panel/MainText"),
                  Utilize::Instance().GetLocalization(linking ? "Link_Failed" : "Login_GameServices_Failed"));
        run.driver.RunFrames(30);
        EXPECT_FALSE(run.driver.IsVisible(kStartLoading));
        // Matters in the link case, where an action was passed and a failure must not call it.
        EXPECT_EQ(linked, 0);
        EXPECT_FALSE(LoginManager::Instance().IsCompleteLogin.Value());
    }
}

TEST(Startup, AnAccountLinkCallsItsActionInsteadOfSigningIn) {
    TempDir data;
    GameOptions options = DefaultOptions(data.Path());
    options.emailPrompt = [](std::function<void(std::optional<std::string>)> answer) {
        answer(std::string("linker@example.com"));
    };
    GameRun run(std::move(options));
    bool shownEarly = false;
    ASSERT_TRUE(MenuAfterAllFlags(run, shownEarly));
    int linked = 0;
    LoginManager::Instance().SocialLogin(ELoginType::Google, [&] { ++linked; });
    // Waits for the action itself, since a link brings no change of scene that could be waited
    // for.
    ASSERT_TRUE(run.Until([&] { return linked == 1; }));
    run.driver.RunFrames(30);
    // Still nothing stored: linking an account must not make the next start sign in with it by
    // itself.
    EXPECT_EQ(StoredLoginType(), -1);
    EXPECT_FALSE(LoginManager::Instance().IsCompleteLogin.Value());
    EXPECT_FALSE(run.driver.IsVisible(kStartLoading));
    const auto& scopes = LoginManager::Instance().config.scopes;
    // Compares whole vectors, so the order of the scopes and the absence of further ones are
    // checked as well.
    EXPECT_EQ(scopes, (std::vector<std::string>{"profile", "email", "https://www.googleapis.com/auth/games",
                                                "https://www.googleapis.com/auth/plus.login"}));
}

// Up at once; every sign-in fails until told otherwise, then the embedded service answers.
class FailingSignIn final : public Web::IBackend {
public:
    // Wraps a real embedded service and passes on whatever it does not fail on purpose, so once
    // the failures are used up the game talks to working accounts and data.
    FailingSignIn(Core::MainThreadDispatcher& dispatcher, Web::EmbeddedBackend::Options options)
        : _real(std::make_shared<Web::EmbeddedBackend>(dispatcher, std::move(options))) {
        // Repeats the inner service's availability as its own. Without this the start scene would
        // wait on this backend for ever, since it listens to the wrapper and not to the service
        // inside.
        _link = _real->SubscribeAvailability(
            [this, &dispatcher](const bool& up) { PostAvailable(dispatcher, up); });
    }
    // Device sign-ins still to be refused. Each refusal uses one up, so with the default of 1 the
    // first attempt fails and the second is passed on.
    int failuresLeft = 1;
    // Counts refused and forwarded device sign-ins alike, which lets a test tell that a tap has
    // reached the backend.
    int attempts = 0;
    // First loads ("getItem") that find the server unreachable.
    int loadFailuresLeft = 0;

    void DeviceAuthentication(AuthenticationCallback callback) override {
        ++attempts;
        if (failuresLeft > 0) {
            --failuresLeft;
            Web::AuthenticationResponse reply;
            reply.HasErrors = true;
            reply.Error = "refused";
            // The refusal is delivered inside the request, before it returns, so the caller has to
            // cope with an answer that takes no frame at all.
            callback(reply);
            return;
        }
        _real->DeviceAuthentication(std::move(callback));
    }
    // Passed on without being counted or refused, so the counters above speak of device sign-ins
    // only.
    void GameServicesConnect(Web::GameServicesConnectRequest request,
                             AuthenticationCallback callback) override {
        _real->GameServicesConnect(std::move(request), std::move(callback));
    }
    void LogEvent(Web::LogEventRequest request, LogEventCallback callback) override {
        // Only the first load can fail, and other events always go through. With loadFailuresLeft
        // at 1 the first "getItem" gets an error and the second gets real data.
        if (request.EventKey == "getItem" && loadFailuresLeft > 0) {
            --loadFailuresLeft;
            callback(Web::ScriptedBackend::Error("unreachable"));
            return;
        }
        _real->LogEvent(std::move(request), std::move(callback));
    }
    void LeaderboardData(Web::LeaderboardDataRequest request, LeaderboardDataCallback callback) override {
        _real->LeaderboardData(std::move(request), std::move(callback));
    }

private:
    std::shared_ptr<Web::EmbeddedBackend> _real;
    // Declared after the service it listens to, so it is destroyed first and its callback, which
    // holds a bare pointer to this object, ends before the service is released.
    Core::Subscription _link;
};

TEST(Startup, AFailedSignInBringsTheLoginMenuBack) {
    TempDir data;
    std::shared_ptr<FailingSignIn> backend;
    GameOptions options = DefaultOptions(data.Path());
    // Keeps a second owner of the backend outside the game, so the test can read its counters
    // while the game uses it.
    options.makeBackend = [&](Core::MainThreadDispatcher& dispatcher) -> std::shared_ptr<Web::IBackend> {
        Web::EmbeddedBackend::Options embedded;
        embedded.dataDirectory = data.Path();
        backend = std::make_shared<FailingSignIn>(dispatcher, std::move(embedded));
        return backend;
    };
    GameRun run(std::move(options));
    ASSERT_TRUE(run.started) << run.error;
    bool shownEarly = false;
    ASSERT_TRUE(MenuAfterAllFlags(run, shownEarly));
    run.driver.RunFrames(30);
    ASSERT_TRUE(run.driver.Tap(kMenuGuest)) << run.driver.LastError();
    // The menu closes on the tap and comes back with nothing covering it.
    ASSERT_TRUE(run.Until([&] { return backend->attempts == 1; }));
    // Looked for only after the attempt has been counted. Otherwise the menu as it stood before
    // the tap could satisfy this wait.
    ASSERT_TRUE(run.Until([&] { return run.driver.IsVisible(kLoginMenu); }));
    run.driver.RunFrames(30);
    EXPECT_FALSE(run.driver.IsVisible(kStartLoading));
    EXPECT_EQ(StoredLoginType(), -1) << "nothing is stored for a failed attempt";
    // The player reads why, over the menu, and closes the message.
    ASSERT_TRUE(run.driver.IsVisible("MasterCanvas/MessageBox_OK"));
    ASSERT_TRUE(run.driver.Tap("MasterCanvas/MessageBox_OK/Panel/OK")) << run.driver.LastError();
    run.driver.RunFrames(30);

    ASSERT_TRUE(run.driver.Tap(kMenuGuest)) << run.driver.LastError();
    SceneSwitch seen;
    ASSERT_TRUE(RunToMainScene(run, seen));
    // The refused attempt and the one that got through, so the game did not retry by itself in
    // between.
    EXPECT_EQ(backend->attempts, 2);
}

TEST(Startup, AFailedFirstLoadOffersRetryOrGivesTheSignInButtonsBack) {
    constexpr const char* kBox = "SceneStart/MasterCanvas/MessageBox_YESNO";
    // Each answer to the question gets its own run, and both must end in the main scene: Retry by
    // loading again, Cancel by way of the login menu.
    for (const bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "Retry" : "Cancel");
        TempDir data;
        std::shared_ptr<FailingSignIn> backend;
        GameOptions options = DefaultOptions(data.Path());
        options.makeBackend = [&](Core::MainThreadDispatcher& dispatcher) -> std::shared_ptr<Web::IBackend> {
            Web::EmbeddedBackend::Options embedded;
            embedded.dataDirectory = data.Path();
            backend = std::make_shared<FailingSignIn>(dispatcher, std::move(embedded));
            // Overrides the default of one refusal, so the sign-in succeeds and the load alone
            // fails. With a single load failure the next load, whichever way it is started, gets
            // through.
            backend->failuresLeft = 0;
            backend->loadFailuresLeft = 1;
            return backend;
        };
        GameRun run(std::move(options));
        ASSERT_TRUE(run.started) << run.error;
        bool shownEarly = false;
        ASSERT_TRUE(MenuAfterAllFlags(run, shownEarly));
        run.driver.RunFrames(30);
        ASSERT_TRUE(run.driver.Tap(kMenuGuest)) << run.driver.LastError();
        ASSERT_TRUE(run.Until([&] { return run.driver.IsVisible(kBox); }));
        EXPECT_EQ(run.driver.GetText(std::string(kBox) + "/Panel/MainText"),
                  Utilize::Instance().GetLocalization("Net_Unavailable"));
        run.driver.RunFrames(30);
        ASSERT_TRUE(run.driver.Tap(std::string(kBox) + (retry ? "/Panel/YES" : "/Panel/NO")))
            << run.driver.LastError();
        if (!retry) {
            // The sign-in ended with the load: the next tap of a sign-in button signs in and loads again.
            ASSERT_TRUE(run.Until([&] { return run.driver.IsVisible(kLoginMenu); }));
            EXPECT_FALSE(LoginManager::Instance().IsCompleteLogin.Value());
            run.driver.RunFrames(30);
            // By now the one scripted load failure has been spent, so this sign-in is followed by
            // a load that succeeds.
            ASSERT_TRUE(run.driver.Tap(kMenuGuest)) << run.driver.LastError();
        }
        SceneSwitch seen;
        ASSERT_TRUE(RunToMainScene(run, seen));
    }
}

TEST(Startup, AServerDownAtLaunchIsSaidAndTheStartGoesOnWhenItComes) {
    constexpr const char* kBox = "SceneStart/MasterCanvas/MessageBox_YESNO";
    TempDir data;
    std::shared_ptr<Web::ScriptedBackend> backend;
    GameOptions options = DefaultOptions(data.Path());
    options.makeBackend = [&](Core::MainThreadDispatcher& dispatcher) -> std::shared_ptr<Web::IBackend> {
        // Left without a call to SetAvailability, so the game starts against a server that is not
        // there yet.
        backend = std::make_shared<Web::ScriptedBackend>(dispatcher);
        return backend;
    };
    GameRun run(std::move(options));
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_TRUE(run.Until([&] { return run.driver.IsVisible(kBox); }, 60 * 10));
    EXPECT_EQ(run.driver.GetText(std::string(kBox) + "/Panel/MainText"),
              Utilize::Instance().GetLocalization("Net_Unavailable"));
    EXPECT_EQ(run.driver.GetText(std::string(kBox) + "/Panel/YES/Text"),
              Utilize::Instance().GetLocalization("Common_Retry"));
    EXPECT_FALSE(run.driver.IsVisible(kLoginMenu)) << "nothing looks usable without the server";
    // Retry while the server is still away: the question comes back.
    ASSERT_TRUE(run.driver.Tap(std::string(kBox) + "/Panel/YES")) << run.driver.LastError();
    // The box has to be seen to close first. Without this step the next wait would be met by the
    // box that was already open, and the test would not show that the question is asked again.
    ASSERT_TRUE(run.Until([&] { return !run.driver.IsVisible(kBox); }, 60));
    ASSERT_TRUE(run.Until([&] { return run.driver.IsVisible(kBox); }, 60 * 10));
    // Turned on while the question is open, and no button is tapped after it: the start must go
    // on, and the box must close, by itself.
    backend->SetAvailability(true);
    bool shownEarly = false;
    ASSERT_TRUE(MenuAfterAllFlags(run, shownEarly));
    EXPECT_FALSE(run.driver.IsVisible(kBox));
}

TEST(Startup, AgainstAServerProcessOverHttp) {
    TempDir data;
    TempDir serverFolder;
    // Declared before the runs, so the server process outlives both of them and the second start
    // finds the account made by the first.
    ServerProcess server(serverFolder.Path(), "[auth]\ndev_identity_provider = true\n");
    ASSERT_TRUE(server.Running());
    GameOptions options = DefaultOptions(data.Path());
    // Naming an address takes the place of the makeBackend hook used by the other tests, so the
    // game's own HTTP path is what runs.
    options.serverUrl = server.Url();
    {
        // Passed as a copy, because the second run needs the same options again.
        GameRun run(options);
        ASSERT_TRUE(run.started) << run.error;
        bool shownEarly = false;
        ASSERT_TRUE(MenuAfterAllFlags(run, shownEarly));
        EXPECT_FALSE(shownEarly);
        run.driver.RunFrames(30);
        ASSERT_TRUE(run.driver.Tap(kMenuGuest)) << run.driver.LastError();
        SceneSwitch seen;
        ASSERT_TRUE(RunToMainScene(run, seen));
        EXPECT_GE(seen.mainAt - seen.loadingAt, 1.0 - 1e-6);
        EXPECT_TRUE(GameDocument::Instance().IsTutorial);
    }
    {
        GameRun run(options);
        ASSERT_TRUE(run.started) << run.error;
        SceneSwitch seen;
        ASSERT_TRUE(RunToMainScene(run, seen));
        // The data folder and the server are the same as before, so the device is recognised and
        // gets its existing account, not a new one.
        EXPECT_FALSE(GameDocument::Instance().IsTutorial);
    }
}

// Never reports itself up, and never answers.
class NeverUp final : public Web::IBackend {
public:
    // Each request is counted and its callback dropped, so a game that sent something too early
    // would be noticed by the count and would get no answer.
    void DeviceAuthentication(AuthenticationCallback) override { ++requests; }
    void GameServicesConnect(Web::GameServicesConnectRequest, AuthenticationCallback) override { ++requests; }
    void LogEvent(Web::LogEventRequest, LogEventCallback) override { ++requests; }
    void LeaderboardData(Web::LeaderboardDataRequest, LeaderboardDataCallback) override { ++requests; }
    int requests = 0;
};

TEST(Startup, WithoutTheBackendTheStartSceneWaitsOnItsLoadingImage) {
    TempDir data;
    // Created before the game and handed out by the factory, so the test can read the request
    // count of the very object the game holds.
    std::shared_ptr<NeverUp> backend = std::make_shared<NeverUp>();
    GameOptions options = DefaultOptions(data.Path());
    options.makeBackend = [&](Core::MainThreadDispatcher&) -> std::shared_ptr<Web::IBackend> {
        return backend;
    };
    GameRun run(std::move(options));
    ASSERT_TRUE(run.started) << run.error;
    run.driver.RunFrames(600);
    EXPECT_TRUE(run.driver.IsVisible(kStartLoading));
    EXPECT_FALSE(run.driver.IsVisible(kLoginMenu));
    ASSERT_NE(StartDriver(run), nullptr);
    EXPECT_FALSE(StartDriver(run)->IsCompleted());
    // Nothing may be sent before the backend has reported itself available, not even a sign-in
    // that would fail.
    EXPECT_EQ(backend->requests, 0);
}

// What the backend holds for a returning player: the hero and the three currencies, nothing equipped.
Web::JSONNode ReturningPlayer() {
    // Entry with its own inventory key. Everything but the two keys is fixed: a count, level and
    // grade of 1, and not batched.
    auto item = [](int key, std::int64_t invenkey) {
        return Web::JSONNode{{"itemkey", key}, {"invenkey", invenkey}, {"batched", 0},
                             {"level", 1},     {"count", 1},           {"grade", 1}};
    };
    // Goods are identified by their item key alone and carry an amount, with no inventory key,
    // level or grade.
    auto goods = [](int key, std::int64_t count) {
        return Web::JSONNode{{"itemkey", key}, {"count", count}};
    };
    return Web::JSONNode{
        {"item", {item(11, 1), goods(26, 100), goods(27, 10), goods(33, 5)}},
        {"hp", 1},
        {"atk", 1},
        {"mode", 1},
        {"stage", 0},
        {"infinitystage", 0},
        {"weapon", 0},
        {"armor", 0},
        {"atktime", 0},
        {"hptime", 0},
        {"initpayment", 0},
        {"bonusdiamond", 0},
        {"rank", Web::JSONNode{{"data", Web::JSONNode::array({Web::JSONNode{{"rank", 0}}})}}},
    };
}

// A guest who signed in before, on a backend that answers at once with ReturningPlayer's data.
GameOptions ReturningGuestOptions(const std::filesystem::path& data) {
    {
        // Written and closed in its own block before the options are made, so the game is the only
        // user of prefs.json once it runs.
        Engine::PlayerPrefs prefs(data / "prefs.json");
        prefs.SetInt("logintype", static_cast<int>(ELoginType::Guest));
    }
    GameOptions options = DefaultOptions(data);
    options.makeBackend = [](Core::MainThreadDispatcher& dispatcher) -> std::shared_ptr<Web::IBackend> {
        auto backend = std::make_shared<Web::ScriptedBackend>(dispatcher);
        backend->ScriptDeviceAuthentication(Web::ScriptedBackend::Authenticated("token", false, "1.1"));
        backend->ScriptEvent("getItem", Web::ScriptedBackend::Success(ReturningPlayer()));
        // Comes after the replies have been scripted, because the start scene may sign in as soon
        // as the backend is up and must find its answers ready.
        backend->SetAvailability(true);
        return backend;
    };
    return options;
}

// Waits (wall clock, capped) until the pack reads started at launch have finished.
bool WaitForPackReads(GameRun& run) {
    // A null pointer means there are no reads to wait for, and the function then returns true at
    // once.
    const PackReads* reads = run.game->Services().packReads;
    // Measured in real time, because the reads run on threads that know nothing of the game's
    // clock. No frames are run here, so the caller's frame count is left untouched.
    const auto deadline = std::chrono::steady_clock::now() + GameRun::kWaitCap;
    while (reads != nullptr && !reads->AllDone()) {
        // Gives up with false at the cap, so reads that never finish fail the test instead of
        // hanging it.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A returning guest, frame by frame, on a backend that answers at once: the start scene builds and signs
// in on its first frame, each reply takes a frame, the wait before the switch 30 frames and the bar 60,
// each switch shown in the frame its wait ends.
// The same on a wall-like clock whose frames come a hair early (a display at 60.004 Hz), where waits that
// must have passed to the microsecond would end a frame late.
TEST(Startup, AReturningGuestReachesTheMainSceneOnItsFrames) {
    struct Case {
        const char* clock;
        double frameSeconds; // 0: the virtual clock
    };
    // The fast clock's frame is one microsecond short. Thirty frames then come to about 0.49997
    // seconds and sixty to about 0.99994, so a wait insisting on the full half second or second
    // would end on frame 31 or 61.
    for (const Case c : {Case{.clock = "virtual", .frameSeconds = 0.0},
                         Case{.clock = "a hair fast", .frameSeconds = 1.0 / 60.0 - 1e-6}}) {
        SCOPED_TRACE(c.clock);
        TempDir data;
        // Declared before the run, which is given a pointer to it and may read it until destroyed.
        Core::ManualClock clock;
        // A null clock leaves the run on its own virtual time, and the manual clock is passed only
        // for the case that sets a frame length.
        GameRun run(ReturningGuestOptions(data.Path()), "en-US", c.frameSeconds > 0.0 ? &clock : nullptr);
        ASSERT_TRUE(run.started) << run.error;
        // The packs are read on threads since launch; on a busy machine they may take any number of frames,
        // so the frame count starts once they are in (as they are on an idle machine).
        ASSERT_TRUE(WaitForPackReads(run));
        int signedIn = -1;
        int loading = -1;
        int main = -1;
        // Stops at the main scene or after 200 frames, far beyond the expected 93. If a stage is
        // never reached its number stays at -1 and the checks below fail.
        for (int frame = 1; frame <= 200 && main < 0; ++frame) {
            // Worked out from the frame number and not added up, so rounding does not build up
            // over the run. In the virtual case it sets a clock that nobody reads.
            clock.Set(frame * c.frameSeconds);
            // Runs exactly one frame per turn of the loop, so the loop counter is the frame number
            // that the checks below compare.
            run.app.RunFrame();
            if (signedIn < 0 && LoginManager::Instance().IsCompleteLogin.Value()) signedIn = frame;
            if (loading < 0 && run.SceneLoaded("SceneLoading")) loading = frame;
            if (run.OnlyScene("SceneMain")) main = frame;
        }
        // The request goes out on frame 1 and its reply arrives on frame 2. The data follows on 3,
        // so the switches fall on 3 + 30 = 33 and 33 + 60 = 93.
        EXPECT_EQ(signedIn, 2);
        // Data in on frame 3, then 30 frames of waiting; the loading scene was built meanwhile.
        EXPECT_EQ(loading, 33);
        // The bar's 60 frames, then the switch.
        EXPECT_EQ(main, 93);
    }
}

// While the bar fills, the main scene's pictures are drawn on one frame (its backdrops whole on another),
// each under the loading scene's backdrop, so the renderer has its copies before the main scene's first
// frame and no one sees them.
// Pictures the loading scene shows itself (its panels, its stars) are drawn on every frame anyway.
TEST(Startup, TheLoadingSceneDrawsTheMainScenesPicturesOnceUnderItsBackdrop) {
    TempDir data;
    GameRun run(ReturningGuestOptions(data.Path()));
    ASSERT_TRUE(run.started) << run.error;
    // One sighting of a picture: the frame it was drawn on, counted from the loading scene's
    // arrival, and whether the backdrop was drawn after it in that frame.
    struct Drawn {
        int frame = 0;
        bool underBackdrop = false;
    };
    std::map<std::uint64_t, std::vector<Drawn>> seen; // by picture
    int frame = 0;
    ASSERT_TRUE(run.Until([&] {
        // Frames before the loading scene arrives are passed over, since the main scene is not
        // alone then either. Once the loading scene has gone, the wait ends as soon as the main
        // scene is alone.
        if (!run.SceneLoaded("SceneLoading")) return run.OnlyScene("SceneMain");
        ++frame;
        // The loading scene's sky is the last one drawn (the start scene's own lies under it).
        const auto& commands = run.platform.Recorder().LastFrame().Commands();
        // If no sky is found this stays 0 and no picture counts as lying under it, so a missing
        // backdrop makes the test fail and not pass.
        std::size_t sky = 0;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const auto* quad = std::get_if<Engine::DrawQuad>(&commands[i]);
            // Later matches overwrite earlier ones, which leaves the index of the last sky in the
            // list.
            if (quad != nullptr && quad->image && quad->image->Name() == "NightSky") sky = i;
        }
        std::set<std::uint64_t> thisFrame;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const auto* quad = std::get_if<Engine::DrawQuad>(&commands[i]);
            // The set lets through only the first draw of a picture in each frame, so the length
            // of its list is the number of frames it appeared on, however often it was drawn in
            // one of them.
            if (quad == nullptr || !quad->image || !thisFrame.insert(quad->image->Id()).second) continue;
            // Commands are drawn in list order, so a lower index than the sky's means the sky
            // covers the picture.
            seen[quad->image->Id()].push_back({frame, i < sky});
        }
        return false;
    }));
    // Makes sure enough of the bar was watched for the counts below to mean something.
    ASSERT_GT(frame, 30);
    std::set<int> framesShowingThem;
    int prepared = 0;
    for (const auto& picture : GameServices::Current()->mainScenePictures) {
        const auto found = seen.find(picture->Id());
        ASSERT_NE(found, seen.end()) << picture->Name() << " was never drawn during the bar";
        // Preparation accounts for at most two frames, one for the corner and one for a backdrop
        // drawn whole. A picture seen on more is part of what the loading scene shows, so its
        // place relative to the sky is not checked.
        if (found->second.size() > 2) continue; // one of the loading scene's own
        ++prepared;
        for (const Drawn& drawn : found->second) {
            // Gathers the frame numbers over all prepared pictures. If the work were spread out,
            // with each picture on a frame of its own, the set would grow beyond two.
            framesShowingThem.insert(drawn.frame);
            EXPECT_TRUE(drawn.underBackdrop) << picture->Name() << " was drawn over the backdrop";
        }
    }
    // Guards against an empty result: if every picture had been skipped as the loading scene's
    // own, the loop would have checked nothing.
    EXPECT_GT(prepared, 0);
    // A corner of each picture on one frame, the screen-filling ones whole on another.
    EXPECT_FALSE(GameServices::Current()->mainSceneBackdrops.empty());
    // Every screen-filling picture must appear on both frames, once by its corner like the rest
    // and once whole.
    for (const auto& backdrop : GameServices::Current()->mainSceneBackdrops)
        EXPECT_EQ(seen[backdrop.image->Id()].size(), 2u) << backdrop.image->Name();
    EXPECT_EQ(framesShowingThem.size(), 2u);
}

TEST(Startup, LanguageComesFromTheStoredCodeOrElseTheSystem) {
    struct Case {
        const char* name;
        const char* system;
        int storedCode;       // -1: none stored
        const char* expected; // the terms file's column; "Taiwan" selects "Chinese (Taiwan)"
    };
    // A stored code, even an unknown one, keeps the system language from being used: 41 wins over
    // a Korean system, and 5 on a Russian system gives English and not Russian.
    const Case cases[] = {
        {"Korean system", "ko-KR", -1, "Korean"},
        {"Russian system", "ru-RU", -1, "Russian"},
        {"Chinese system", "zh-TW", -1, "Chinese (Taiwan)"},
        {"simplified Chinese system", "zh-CN", -1, "Chinese (Taiwan)"},
        {"any other system language", "fr-FR", -1, "English"},
        {"stored 41 over the system", "ko-KR", 41, "Chinese (Taiwan)"},
        {"stored 30", "en-US", 30, "Russian"},
        {"stored 5 leaves the language as it was", "ru-RU", 5, "English"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        // The temporary PlayerPrefs is gone at the end of the statement, before the game opens the
        // same file. With -1 no file is written, which is a true first start.
        if (c.storedCode >= 0)
            Engine::PlayerPrefs(data.Path() / "prefs.json").SetInt("language", c.storedCode);
        GameRun run(DefaultOptions(data.Path()), c.system);
        ASSERT_TRUE(run.started) << run.error;
        ASSERT_TRUE(
            run.Until([&] { return StartDriver(run) != nullptr && StartDriver(run)->IsCompleted(); }));
        EXPECT_EQ(Engine::Localization::Current()->CurrentLanguage(), c.expected);
        // The default passed here is false, so a true result can only come from a value that the
        // start has stored.
        EXPECT_TRUE(Engine::PlayerPrefs::Current()->GetBool("soundplay", false))
            << "stored as on at first start";
    }
}

TEST(Startup, WithAdvertisingRemovedTheMainSceneStillStartsItsScreens) {
    TempDir data;
    GameRun run(DefaultOptions(data.Path()));
    ASSERT_TRUE(run.started) << run.error;
    bool shownEarly = false;
    ASSERT_TRUE(MenuAfterAllFlags(run, shownEarly));
    run.driver.RunFrames(30);
    ASSERT_TRUE(run.driver.Tap(kMenuGuest)) << run.driver.LastError();
    // The player's data is in once the loading scene comes; the main scene starts after it.
    ASSERT_TRUE(run.Until([&] { return run.SceneLoaded("SceneLoading"); }));
    // Set between two moments: after the player's data has arrived, so the load does not overwrite
    // it, and before the main scene starts, which is when the ads are set up.
    DataManager::Instance().USER.admove.SetValue(1);
    ASSERT_TRUE(run.Until([&] { return run.OnlyScene("SceneMain"); }));
    run.driver.RunFrames(30);
    RewardAds* ads = RewardAds::Find();
    ASSERT_NE(ads, nullptr);
    // The banner and the interstitial must never have been created, which is stricter than their
    // being hidden.
    EXPECT_EQ(ads->bannerView, nullptr);
    EXPECT_EQ(ads->interstitialAd, nullptr);
    EXPECT_FALSE(run.driver.IsVisible("DontDestroyOnLoad/HouseAds/Banner"));
    EXPECT_TRUE(run.driver.IsVisible("SceneMain/MasterCanvas/Tutorial"));
    EXPECT_EQ(Engine::AudioManager::Current()->CurrentMusic(), "NormalBack");
    // Rewarded videos are the player's choice and still play.
    ASSERT_TRUE(
        run.Until([&] { return ads->rewardBasedVideo != nullptr && ads->rewardBasedVideo->IsLoaded(); }));
    auto& tickets = DataManager::Instance().USER.infinityticket;
    // The reward is measured against the present count, so the test does not depend on how many
    // tickets a new account starts with.
    const int before = tickets.Value();
    // The callback is for the case where no video is ready. One was loaded just above, so a call
    // to it fails the test.
    ads->Show(RewardAds::ERewardType::GetTicket, [] { ADD_FAILURE() << "a video was ready"; });
    ASSERT_TRUE(run.Until([&] { return tickets.Value() != before; }));
    // The wait ends at the first change of any kind, and the exact amount is checked here.
    EXPECT_EQ(tickets.Value(), before + RewardAds::kTicketReward);
}

TEST(Startup, BadOptionsStopTheStart) {
    TempDir data;
    struct Case {
        const char* name;
        std::string serverUrl;
        std::string scene;
        std::string settings;
        // Text that the error must contain. For settings it is the full key or the section, so
        // whoever edits the file is told which entry to correct.
        const char* errorPart;
    };
    const Case cases[] = {
        {"unknown scene", "", "SceneNowhere", "", "SceneNowhere"},
        {"other scheme", "ftp://example.com", "SceneStart", "", "http://"},
        {"bad port", "http://127.0.0.1:99999", "SceneStart", "", "port"},
        {"settings not TOML", "", "SceneStart", "[ads\n", "deployment.toml"},
        {"fill rate out of range", "", "SceneStart", "[house_ads]\nfill_rate = 2.0\n", "house_ads.fill_rate"},
        {"string expected", "", "SceneStart", "[links]\nstore_page = 3\n", "links.store_page"},
        {"misspelt key", "", "SceneStart", "[links]\nstorepage = \"x\"\n", "links.storepage"},
        {"unknown section", "", "SceneStart", "[advertising]\n", "[advertising]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameOptions options = DefaultOptions(data.Path());
        options.serverUrl = c.serverUrl;
        // All cases share one folder, so the settings of the case before have to go first.
        // Otherwise a case without settings of its own could fail for the earlier reason. Removing
        // a file that is not there is no error.
        std::filesystem::remove(data.Path() / "deployment.toml");
        if (!c.settings.empty()) std::ofstream(data.Path() / "deployment.toml") << c.settings;
        // Built from its parts in place of a GameRun, so the test can choose the scene and read
        // the result of Start directly. The application refers to the platform and the game to the
        // application, hence the order of declaration.
        Engine::HeadlessPlatform platform(Engine::HeadlessOptions{"en-US", data.Path(), true});
        Engine::Application app(&platform, Engine::ApplicationOptions{true, 60});
        GameApp game(app, nullptr, std::move(options));
        std::string error;
        // Start has to report the problem through its return value and the error text, and the
        // game is then destroyed without having run a frame.
        EXPECT_FALSE(game.Start(error, c.scene));
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
}

TEST(Startup, TheExampleSettingsFileHoldsTheDefaults) {
    DeploymentSettings read;
    // Two fields are changed before loading, so a key missing from the example file would leave
    // these values in place and not quietly pass as the default.
    read.houseAds.fillRate = 0.5;
    read.storePage.clear();
    std::string error;
    ASSERT_TRUE(read.LoadFile(
        std::filesystem::path(FB_ASSET_DIR) / ".." / "src/game/app/deployment.example.toml", error))
        << error;
    // A fresh object supplies the built-in defaults, so a default changed in the code without the
    // example file being updated shows up in the comparisons below.
    const DeploymentSettings defaults;
    EXPECT_EQ(read.storePage, defaults.storePage);
    EXPECT_EQ(read.redirectUri, defaults.redirectUri);
    EXPECT_EQ(read.supportAddress, defaults.supportAddress);
    EXPECT_EQ(read.identifiers.fullAdUnitID, defaults.identifiers.fullAdUnitID);
    EXPECT_EQ(read.identifiers.leaderBoardID, defaults.identifiers.leaderBoardID);
    EXPECT_DOUBLE_EQ(read.houseAds.fillRate, defaults.houseAds.fillRate);
    EXPECT_DOUBLE_EQ(read.houseAds.rewardedSeconds, defaults.houseAds.rewardedSeconds);
}

} // namespace
} // namespace Varnel::Testing
