/*
 * Connects the start scene's buttons to LoginManager and to the store page. The two UIBase screens
 * bind their buttons in Init, while the background binds once in Start and then checks in every
 * Update whether its buttons may be pressed or seen.
 */
#include "game/app/LoginMenuUI.h"

#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/platform/IPlatform.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIElement.h"
#include "game/app/GameServices.h"
#include "game/app/LoginManager.h"
#include "game/app/SceneStart.h"

namespace Varnel {

void LoginMenuUI::Init() {
    UIBase::Init();
    // Emptied before binding, so that a repeated Init does not leave two handlers on a button and
    // start two sign-ins with one tap.
    _buttons.Clear();
    if (googleBtn != nullptr)
        _buttons +=
            googleBtn->OnClick([] { LoginManager::Instance().SocialLogin(ELoginType::Google, nullptr); });
    if (guestBtn != nullptr) _buttons += guestBtn->OnClick([] { LoginManager::Instance().GuestLogin(); });
}

bool BackgroundUI::Ready() const {
    // Without a start driver there is nothing to wait for, so the buttons work at once.
    return sceneStart == nullptr || sceneStart->IsCompleted();
}

void BackgroundUI::Start() {
    if (googleBtn != nullptr) {
        Subscriptions() += googleBtn->OnClick([this] {
            if (Ready()) LoginManager::Instance().SocialLogin(ELoginType::Google, nullptr);
        });
    }
    if (guestBtn != nullptr) {
        Subscriptions() += guestBtn->OnClick([this] {
            if (Ready()) LoginManager::Instance().GuestLogin();
        });
    }
}

void BackgroundUI::Update() {
    // Shown as not pressable until then, too.
    const bool ready = Ready();
    // Set only on a change, so the setter is not called every frame.
    if (googleBtn != nullptr && googleBtn->Interactable() != ready) googleBtn->SetInteractable(ready);
    if (guestBtn != nullptr && guestBtn->Interactable() != ready) guestBtn->SetInteractable(ready);
    if (buttons != nullptr) {
        const bool show = ready && (loginMenu == nullptr || !loginMenu->IsVisible()) &&
                          (goMarket == nullptr || !goMarket->IsVisible());
        if (buttons->ActiveSelf() != show) buttons->SetActive(show);
    }
}

void GoMarketUI::Init() {
    UIBase::Init();
    _buttons.Clear();
    if (marketBtn == nullptr) return;
    _buttons += marketBtn->OnClick([] {
        // Looked up at the tap rather than in Init; if either is missing, the tap does nothing.
        const auto* services = GameServices::Current();
        Engine::IPlatform* platform = Engine::Application::Current().Platform();
        if (services != nullptr && platform != nullptr) platform->OpenUrl(services->settings.storePage);
    });
}

} // namespace Varnel
