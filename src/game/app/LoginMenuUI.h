// The start scene's three sign-in screens: the login menu (game services or guest), the sign-in
// buttons on the start background, and the store prompt shown when the backend expects another
// client version.
#pragma once

#include "engine/object/Component.h"
#include "game/screens/UIBase.h"

namespace Engine {
class Button;
class Node;
class UIElement;
} // namespace Engine

namespace Varnel {

class SceneStart;

class LoginMenuUI : public UIBase {
public:
    Engine::Button* googleBtn = nullptr;
    Engine::Button* guestBtn = nullptr;

    void Init() override;

private:
    Core::SubscriptionBag _buttons;
};

class BackgroundUI : public Engine::Component {
public:
    Engine::Button* googleBtn = nullptr;
    Engine::Button* guestBtn = nullptr;
    // The buttons do nothing until this driver has set every start flag, so the start scene is never
    // left while its packs still load.
    SceneStart* sceneStart = nullptr;
    // The buttons' container, shown only while sign-in is possible and the login menu is not up (it
    // offers the same two buttons).
    Engine::Node* buttons = nullptr;
    Engine::UIElement* loginMenu = nullptr;
    // The store prompt: while it is up there is no signing in.
    Engine::UIElement* goMarket = nullptr;

protected:
    void Start() override;
    void Update() override;

private:
    bool Ready() const;
};

class GoMarketUI : public UIBase {
public:
    Engine::Button* marketBtn = nullptr;

    void Init() override;

private:
    Core::SubscriptionBag _buttons;
};

} // namespace Varnel
