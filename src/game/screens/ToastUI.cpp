/*
 * Counts how long the toast has been visible and hides its element once kVisibleSeconds have
 * passed since the last message; time spent in any other view state is not counted, and a hidden
 * toast starts again from zero.
 */
#include "game/screens/ToastUI.h"

#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/ui/Text.h"

namespace Varnel {

void ToastUI::Init() {
    UIBase::Init();
    text = GetNode().GetComponentInChildren<Engine::Text>(Engine::EFind::IncludeInactive);
}

void ToastUI::SetMessage(const std::string& msg) {
    if (text != nullptr) text->SetText(msg);
    // A new message keeps the toast up for its full time.
    _shownFor = 0.0f;
}

void ToastUI::Update() {
    if (_uiElement == nullptr || _uiElement->State() != Engine::EViewState::Visible) return;
    _shownFor += Engine::Time::DeltaTime();
    if (_shownFor >= kVisibleSeconds) {
        _shownFor = 0.0f;
        _uiElement->Hide();
    }
}

} // namespace Varnel
