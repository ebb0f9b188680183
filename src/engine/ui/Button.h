// A button: a click while interactable raises OnClick.
#pragma once

#include "core/Signal.h"
#include "engine/ui/Selectable.h"

#include <functional>

namespace Engine {

class Button : public Selectable, public IPointerClickHandler {
public:
    [[nodiscard]] Core::Subscription OnClick(std::function<void()> listener) {
        return _clicked.Connect(std::move(listener));
    }
    std::size_t ListenerCount() const { return _clicked.Count(); }

    // Presses the button from code, as a tap would (nothing happens while it is not interactable).
    void Press();

    void OnPointerClick(PointerEventData& data) override;

private:
    Core::Signal<> _clicked;
};

} // namespace Engine
