// Start-up recovery on a scripted backend: availability that flips while the start scene waits builds it
// once (one sign-in, one set of button handlers), and a returning guest whose automatic sign-in fails
// gets the login menu back and can sign in from it.
#include "GameRun.h"
#include "engine/services/PlayerPrefs.h"
#include "game/app/LoginManager.h"
#include "game/net/ScriptedBackend.h"
#include "game/state/ELoginType.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace Varnel::Testing {
namespace {

constexpr const char* kLoginMenu = "SceneStart/MasterCanvas/LoginMenu";
constexpr const char* kMenuGuest = "SceneStart/MasterCanvas/LoginMenu/Panel/GuestBtn";

// Body of the scripted "getItem" reply. The one full item entry carries an invenkey, level and
// grade, while the goods entries give just a key and a count.
Web::JSONNode NewPlayerData() {
    auto goods = [](int key, std::int64_t count) {
        return Web::JSONNode{{"itemkey", key}, {"count", count}};
    };
    return Web::JSONNode{
        {"item",
         {Web::JSONNode{
              {"itemkey", 11}, {"invenkey", 1}, {"batched", 0}, {"level", 1}, {"count", 1}, {"grade", 1}},
          goods(26, 100), goods(27, 10), goods(33, 5)}},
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

// Counts requests as they were sent, not as they were answered, so a sign-in whose reply is still
// held back is already included.
std::size_t SignIns(const Web::ScriptedBackend& backend) {
    return static_cast<std::size_t>(
        std::count_if(backend.Sent().begin(), backend.Sent().end(), [](const auto& sent) {
            return sent.Kind == Web::ScriptedBackend::ERequestKind::DeviceAuthentication;
        }));
}

// A guest who signed in before, so the start scene signs in by itself.
GameOptions ReturningGuest(const std::filesystem::path& data, std::shared_ptr<Web::ScriptedBackend>& backend,
                           bool available) {
    {
        // The inner block ends this PlayerPrefs before the options are returned, so the game never
        // shares prefs.json with a second writer.
        Engine::PlayerPrefs prefs(data / "prefs.json");
        prefs.SetInt("logintype", static_cast<int>(ELoginType::Guest));
    }
    GameOptions options = DefaultOptions(data);
    // The factory writes through a reference to the caller's pointer. That variable must therefore
    // outlive the run, and it stays null until the game asks for its backend.
    options.makeBackend =
        [&backend, available](Core::MainThreadDispatcher& dispatcher) -> std::shared_ptr<Web::IBackend> {
        backend = std::make_shared<Web::ScriptedBackend>(dispatcher);
        backend->ScriptEvent("getItem", Web::ScriptedBackend::Success(NewPlayerData()));
        backend->SetAvailability(available);
        return backend;
    };
    return options;
}

TEST(SignInRecovery, AvailabilityThatFlipsBuildsTheStartSceneOnce) {
    TempDir data;
    std::shared_ptr<Web::ScriptedBackend> backend;
    GameRun run(ReturningGuest(data.Path(), backend, false));
    ASSERT_TRUE(run.started) << run.error;
    // The held reply keeps the first sign-in open until ReleaseAll, so the scene cannot move on
    // while the test looks for a second one.
    backend->ScriptDeviceAuthentication(Web::ScriptedBackend::Authenticated("token", false, "1.1"),
                                        /*held=*/true);
    run.driver.RunFrames(5);
    // Up, down and up again, a frame apart and within one frame.
    backend->SetAvailability(true);
    run.driver.RunFrames(1);
    backend->SetAvailability(false);
    run.driver.RunFrames(1);
    // Three changes with no frame between them, ending on available. Together with the earlier up
    // and down they give several chances to build the scene twice.
    backend->SetAvailability(true);
    backend->SetAvailability(false);
    backend->SetAvailability(true);
    // A waiting request shows that the first sign-in has gone out. The 30 frames after it give a
    // duplicate time to appear before the count is taken.
    ASSERT_TRUE(run.Until([&] { return backend->WaitingCount() > 0; }));
    run.driver.RunFrames(30);
    EXPECT_EQ(SignIns(*backend), 1u) << "the start scene was built, and signed in, more than once";
    backend->ReleaseAll();
    ASSERT_TRUE(run.Until([&] { return run.OnlyScene("SceneMain"); }));
    EXPECT_EQ(SignIns(*backend), 1u);
}

TEST(SignInRecovery, AReturningGuestWhoseAutomaticSignInFailsGetsTheLoginMenu) {
    TempDir data;
    std::shared_ptr<Web::ScriptedBackend> backend;
    GameRun run(ReturningGuest(data.Path(), backend, true));
    ASSERT_TRUE(run.started) << run.error;
    // A refusal is an ordinary reply with HasErrors set, so the automatic sign-in is answered
    // rather than left waiting.
    Web::AuthenticationResponse refused;
    refused.HasErrors = true;
    refused.Error = "refused";
    backend->ScriptDeviceAuthentication(refused);
    ASSERT_TRUE(run.Until([&] { return SignIns(*backend) == 1; }));
    ASSERT_TRUE(run.Until([&] { return run.driver.IsVisible(kLoginMenu); })) << "no way left to sign in";
    EXPECT_FALSE(LoginManager::Instance().IsCompleteLogin.Value());
    run.driver.RunFrames(30);
    // The player reads why, over the menu, and closes the message.
    ASSERT_TRUE(run.driver.IsVisible("MasterCanvas/MessageBox_OK"));
    ASSERT_TRUE(run.driver.Tap("MasterCanvas/MessageBox_OK/Panel/OK")) << run.driver.LastError();
    run.driver.RunFrames(30);

    // Scripted only after the refusal has been used up, so this reply can only go to the sign-in
    // started by the tap below.
    backend->ScriptDeviceAuthentication(Web::ScriptedBackend::Authenticated("token", false, "1.1"));
    ASSERT_TRUE(run.driver.Tap(kMenuGuest)) << run.driver.LastError();
    ASSERT_TRUE(run.Until([&] { return run.OnlyScene("SceneMain"); }));
    // One refused automatic attempt plus one from the button. A third would mean that the failure
    // or the tap had signed in again by itself.
    EXPECT_EQ(SignIns(*backend), 2u);
}

} // namespace
} // namespace Varnel::Testing
