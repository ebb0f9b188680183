/*
 * Sends pointer clicks and presses from code through one interactable check.
 */
#include "engine/ui/Button.h"

namespace Engine {

void Button::Press() {
    if (IsInteractable()) _clicked.Emit();
}

void Button::OnPointerClick(PointerEventData&) {
    Press();
}

} // namespace Engine
