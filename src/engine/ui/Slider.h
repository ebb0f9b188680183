// A slider: a value between a minimum and a maximum shown by a fill rectangle (and an optional handle),
// set from code or by pressing and dragging along it. Progress bars are sliders that are not interactable.
#pragma once

#include "core/Signal.h"
#include "engine/ui/Selectable.h"

#include <functional>

namespace Engine {

enum class ESliderDirection : std::uint8_t { LeftToRight, BottomToTop };

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    float MinValue() const { return _min; }
    float MaxValue() const { return _max; }
    // A range with max below min is refused.
    void SetRange(float min, float max);
    void SetWholeNumbers(bool whole) { _wholeNumbers = whole; }
    void SetDirection(ESliderDirection direction) { _direction = direction; }

    float Value() const { return _value; }
    // Clamped to the range (and rounded with whole numbers); listeners hear only real changes.
    void SetValue(float value) { Set(value, true); }
    void SetValueWithoutNotify(float value) { Set(value, false); }
    // The value as a share of the range, 0..1.
    float NormalizedValue() const;
    void SetNormalizedValue(float t) { SetValue(_min + (_max - _min) * t); }

    [[nodiscard]] Core::Subscription OnValueChanged(std::function<void(const float&)> listener) {
        return _changed.Connect(std::move(listener));
    }

    // The rectangle stretched from the start to the value, and a rectangle that sits at the value.
    void SetFillRect(Node* fill);
    void SetHandleRect(Node* handle);

    void OnPointerDown(PointerEventData& data) override;
    void OnInitializePotentialDrag(PointerEventData& data) override {}
    void OnDrag(PointerEventData& data) override;

private:
    void Set(float value, bool notify);
    void UpdateVisuals();
    void SetFromPointer(Vec2 screen);

    float _min = 0.0f;
    float _max = 1.0f;
    float _value = 0.0f;
    bool _wholeNumbers = false;
    ESliderDirection _direction = ESliderDirection::LeftToRight;
    NodeRef _fill;
    NodeRef _handle;
    Core::Signal<float> _changed;
};

} // namespace Engine
