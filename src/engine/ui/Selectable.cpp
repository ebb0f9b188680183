/*
 * Pointer events and the interactable flag feed one pressed state, and each change to either is
 * followed by UpdateTint, which colours the target graphic.
 */
#include "engine/ui/Selectable.h"

#include "engine/ui/CanvasGroup.h"

namespace Engine {

namespace {
constexpr Color kPressedTint{200, 200, 200, 255};
constexpr Color kDisabledTint{200, 200, 200, 128};
} // namespace

void Selectable::SetInteractable(bool interactable) {
    _interactable = interactable;
    if (!interactable) _pressed = false;
    UpdateTint();
}

bool Selectable::IsInteractable() const {
    return _interactable && IsActiveAndEnabled() && CanvasGroup::AllowsInteraction(GetNode());
}

Graphic* Selectable::TargetGraphic() const {
    if (Graphic* g = _target.Get()) return g;
    return GetNode().GetComponent<Graphic>();
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    _pressed = true;
    UpdateTint();
}

// Not gated by IsInteractable, so a press that began before the widget was blocked is still
// released.
void Selectable::OnPointerUp(PointerEventData&) {
    _pressed = false;
    UpdateTint();
}

void Selectable::OnDisable() {
    _pressed = false;
    UpdateTint();
}

void Selectable::UpdateTint() {
    Graphic* g = TargetGraphic();
    if (g == nullptr) return;
    // Only the widget's own flag picks the disabled tint; being blocked by a canvas group stops
    // presses but leaves the colour alone.
    if (!_interactable) {
        g->SetTint(kDisabledTint);
    } else {
        g->SetTint(_pressed ? kPressedTint : Color::White());
    }
}

} // namespace Engine
