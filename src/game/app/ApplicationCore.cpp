#include "game/app/ApplicationCore.h"

#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/ViewManager.h"
#include "game/app/LoginManager.h"
#include "game/net/Session.h"
#include "game/screens/MessageBox.h"
#include "game/screens/NetworkFailureBox.h"
#include "game/util/Utilize.h"

namespace Varnel {

namespace {

ApplicationCore*& Live() {
    static ApplicationCore* live = nullptr;
    return live;
}

} // namespace

void ApplicationCore::Awake() {
    if (Live() != nullptr && Live() != this) {
        // Makes Start return early should it still run after Destroy.
        _duplicate = true;
        GetNode().Destroy();
        return;
    }
    Live() = this;
}

void ApplicationCore::OnDestroy() {
    // A duplicate going away must not clear the pointer of the instance that stays.
    if (Live() == this) Live() = nullptr;
}

void ApplicationCore::Start() {
    if (_duplicate) return;
    GetNode().DontDestroyOnLoad();
    auto& app = Engine::Application::Current();
    app.SetTargetFrameRate(kFrameRate);
    Subscriptions() += app.Views().AddBackButtonHandler([this] { OnBackButton(); });
    // For the whole run: failed events reach the player, and an ended session signs in again.
    UI::NetworkFailureBox::Install();
    Web::Session::SetRenewer(
        [](Web::Session::Done done) { LoginManager::Instance().Renew(std::move(done)); });
}

void ApplicationCore::OnBackButton() {
    auto& app = Engine::Application::Current();
    // Quitting is offered only once the game is in the main scene; before that nothing answers it.
    const Engine::Scene* active = app.Scenes().ActiveScene();
    if (active == nullptr || active->Name() != "SceneMain") return;
    UI::MessageBox::MessageBoxUtility::ShowMessage_YESNO(
        Utilize::Instance().GetLocalization("Exit_Msg"), [] { Engine::Application::Current().Quit(0); },
        [] {});
}

} // namespace Varnel
