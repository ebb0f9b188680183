/*
 * Keeps one value inside a range and mirrors it in the anchors of a fill and a handle node. Code
 * and pointer input both end in Set, which limits the value, redraws and then notifies.
 */
#include "engine/ui/Slider.h"

#include "engine/ui/UIMath.h"

#include <algorithm>
#include <cmath>

namespace Engine {

void Slider::SetRange(float min, float max) {
    if (max < min) return;
    _min = min;
    _max = max;
    Set(_value, true);
    // Set returns early when the value survives the new range, yet its share moves: 0.5 goes from
    // half of 0..1 to a quarter of 0..2, so the visuals are refreshed here regardless.
    UpdateVisuals();
}

float Slider::NormalizedValue() const {
    // An empty range (min equal to max) reads as 0 instead of dividing by zero.
    return _max > _min ? (_value - _min) / (_max - _min) : 0.0f;
}

void Slider::Set(float value, bool notify) {
    value = std::clamp(value, _min, _max);
    if (_wholeNumbers) value = std::round(value);
    // Compared after limiting, so dragging past an end that is already reached notifies nobody.
    if (value == _value) return;
    _value = value;
    UpdateVisuals();
    if (notify) _changed.Emit(_value);
}

void Slider::SetFillRect(Node* fill) {
    _fill = fill;
    UpdateVisuals();
}

void Slider::SetHandleRect(Node* handle) {
    _handle = handle;
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const float t = NormalizedValue();
    const bool horizontal = _direction == ESliderDirection::LeftToRight;
    if (Node* fill = _fill.Get()) {
        // With zero size delta the anchors alone give the size: t = 0.25 fills the left quarter,
        // or the bottom quarter when vertical.
        fill->SetAnchors({0, 0}, horizontal ? Vec2{t, 1} : Vec2{1, t});
        fill->SetSizeDelta({0, 0});
        fill->SetAnchoredPosition({0, 0});
    }
    if (Node* handle = _handle.Get()) {
        const Vec2 anchorMin = horizontal ? Vec2{t, 0} : Vec2{0, t};
        const Vec2 anchorMax = horizontal ? Vec2{t, 1} : Vec2{1, t};
        handle->SetAnchors(anchorMin, anchorMax);
        handle->SetAnchoredPosition({0, 0});
    }
}

void Slider::SetFromPointer(Vec2 screen) {
    const Rect r = GetNode().LocalRect();
    const Vec2 local = ScreenToLocal(GetNode(), screen);
    const float t = _direction == ESliderDirection::LeftToRight
                        ? (r.width > 0 ? (local.x - r.x) / r.width : 0)
                        : (r.height > 0 ? (local.y - r.y) / r.height : 0);
    SetNormalizedValue(std::clamp(t, 0.0f, 1.0f));
}

void Slider::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (IsInteractable()) SetFromPointer(data.position);
}

void Slider::OnDrag(PointerEventData& data) {
    if (IsInteractable()) SetFromPointer(data.position);
}

} // namespace Engine
