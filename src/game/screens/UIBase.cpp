/*
 * Binds a screen to its click catcher and its UI element, keeping the connections in one bag that
 * a repeated Init empties before it connects again; a screen without either part simply goes
 * without those connections.
 */
#include "game/screens/UIBase.h"

#include "engine/object/Node.h"
#include "engine/ui/ViewManager.h"
#include "game/screens/OnClickAction.h"

namespace Varnel {

void UIBase::Init() {
    _baseSubscriptions.Clear();
    _overlay = GetNode().GetComponentInChildren<OnClickAction>(Engine::EFind::IncludeInactive);
    if (_overlay != nullptr) {
        _baseSubscriptions += _overlay->OnClickEventHandler.Connect(
            [this](const Engine::PointerEventData& data) { onClickBackground(data); });
    }
    _uiElement = GetNode().GetComponent<Engine::UIElement>();
    if (_uiElement != nullptr) {
        // Keep what the scene shows: a loading image already up stays up, a hidden popup stays hidden.
        _uiElement->SetStartHidden(!_uiElement->IsVisible());
        _uiElement->Init();
        // Connected after the element's own Init, so nothing raised inside that call reaches the
        // two hooks.
        _baseSubscriptions += _uiElement->OnBeforeShow([this] { BeforeShow(); });
        _baseSubscriptions += _uiElement->OnAfterShow([this] { AfterShow(); });
    }
}

void UIBase::onClickBackground(const Engine::PointerEventData&) {
    Engine::Views().BackButtonEvent();
}

} // namespace Varnel
