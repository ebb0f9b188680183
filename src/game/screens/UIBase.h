// The screen base: connects a screen to the view manager. Init() finds the screen's background click
// catcher (a tap on it acts as the back key) and initialises the screen's UI element; derived screens
// override Init and call the base first. BeforeShow/AfterShow run around each show of the element.
#pragma once

#include "engine/object/Component.h"
#include "engine/ui/UIElement.h"

namespace Engine {
struct PointerEventData;
}

namespace Varnel {

class OnClickAction;

class UIBase : public Engine::Component {
public:
    // Screens are initialised while hidden, so the search looks into inactive nodes too. Safe to call
    // again: the connections of an earlier Init are replaced.
    virtual void Init();
    virtual void BeforeShow() {}
    virtual void AfterShow() {}

    // The overlay's click handler: raises the back-button event, closing the top of the history.
    void onClickBackground(const Engine::PointerEventData& eventData);

    OnClickAction* Overlay() const { return _overlay; }
    Engine::UIElement* Element() const { return _uiElement; }

protected:
    OnClickAction* _overlay = nullptr;
    Engine::UIElement* _uiElement = nullptr;

private:
    Core::SubscriptionBag _baseSubscriptions;
};

} // namespace Varnel
