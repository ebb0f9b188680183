// On/off widgets. A toggle flips on a click and shows its checkmark while on. Toggles in one group are
// exclusive: switching one on switches the others off, and unless the group allows it the last toggle
// that is on cannot be switched off (the request is refused and nothing is notified).
#pragma once

#include "core/Signal.h"
#include "engine/ui/Selectable.h"

#include <functional>
#include <vector>

namespace Engine {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
public:
    ~Toggle() override;

    bool IsOn() const { return _isOn; }
    // Notifies the listeners when the value changes; may be refused by the group (see above).
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }

    [[nodiscard]] Core::Subscription OnValueChanged(std::function<void(const bool&)> listener) {
        return _changed.Connect(std::move(listener));
    }

    void SetGroup(ToggleGroup* group);
    ToggleGroup* Group() const { return _group; }
    // Shown while on (its node is set active or inactive).
    void SetCheckmark(Node* checkmark);

    void OnPointerClick(PointerEventData& data) override;

protected:
    void OnEnable() override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void UpdateCheckmark();

    bool _isOn = false;
    ToggleGroup* _group = nullptr;
    NodeRef _checkmark;
    Core::Signal<bool> _changed;
};

class ToggleGroup : public Component {
public:
    ~ToggleGroup() override;

    bool AllowSwitchOff() const { return _allowSwitchOff; }
    void SetAllowSwitchOff(bool allow) { _allowSwitchOff = allow; }

    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    const std::vector<Toggle*>& Toggles() const { return _toggles; }
    // Switches every toggle off (notifying), even where the group would refuse a single switch-off.
    void SetAllTogglesOff(bool notify = true);

protected:
    // Settles the start: with switching off not allowed, exactly one toggle is on.
    void Start() override;

private:
    friend class Toggle;
    void Add(Toggle& toggle);
    void Remove(Toggle& toggle);
    void NotifyToggleOn(Toggle& toggle, bool notify);
    bool GroupRulesApply() const { return IsActiveAndEnabled(); }

    bool _allowSwitchOff = false;
    bool _forcingOff = false;
    std::vector<Toggle*> _toggles;
};

} // namespace Engine
