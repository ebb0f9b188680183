/*
 * Each toggle holds its own on state and a plain pointer to its group, while the group lists its
 * toggles; both destructors undo the link. Changes run through Toggle::Set, which asks the group's
 * rules first, then has the group switch the others off, and notifies last.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

namespace Engine {

Toggle::~Toggle() {
    if (_group != nullptr) _group->Remove(*this);
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (_group == group) return;
    if (_group != nullptr) _group->Remove(*this);
    _group = group;
    if (_group != nullptr) {
        _group->Add(*this);
        // Joining while on: the group's rule holds at once, this one stays on and the others go off.
        if (_isOn && _group->GroupRulesApply()) _group->NotifyToggleOn(*this, false);
    }
}

void Toggle::SetCheckmark(Node* checkmark) {
    _checkmark = checkmark;
    UpdateCheckmark();
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    UpdateCheckmark();
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) SetIsOn(!_isOn);
}

void Toggle::Set(bool on, bool notify) {
    if (_isOn == on) return;
    // The rules bind only while both the group and this toggle are active and enabled; otherwise
    // the toggle changes freely.
    const bool rules = _group != nullptr && _group->GroupRulesApply() && IsActiveAndEnabled();
    // The last toggle on refuses to go off, unless the group itself is forcing it.
    if (!on && rules && !_group->_allowSwitchOff && !_group->_forcingOff) {
        const auto onNow = _group->ActiveToggles();
        const bool othersOn =
            std::any_of(onNow.begin(), onNow.end(), [this](Toggle* t) { return t != this; });
        if (!othersOn) return;
    }
    // Stored before the group is told, so this toggle already reads as on while the others go off.
    // Moving from A to B, A's listeners hear false before B's hear true.
    _isOn = on;
    UpdateCheckmark();
    if (on && rules) _group->NotifyToggleOn(*this, notify);
    if (notify) _changed.Emit(_isOn);
}

void Toggle::UpdateCheckmark() {
    if (Node* mark = _checkmark.Get()) mark->SetActive(_isOn);
}

// Toggles may outlive the group; clearing their pointers keeps their destructors from calling into
// it.
ToggleGroup::~ToggleGroup() {
    for (Toggle* t : _toggles)
        t->_group = nullptr;
}

void ToggleGroup::Add(Toggle& toggle) {
    if (std::find(_toggles.begin(), _toggles.end(), &toggle) == _toggles.end()) _toggles.push_back(&toggle);
}

void ToggleGroup::Remove(Toggle& toggle) {
    std::erase(_toggles, &toggle);
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(_toggles.begin(), _toggles.end(), [](const Toggle* t) { return t->IsOn(); });
}

// Active means switched on here. The node's own active state is not looked at, so a toggle that is
// on under an inactive node still counts.
std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> on;
    for (Toggle* t : _toggles) {
        if (t->IsOn()) on.push_back(t);
    }
    return on;
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool notify) {
    // The others are switched off first-registered first; a copy, as listeners may regroup toggles.
    const std::vector<Toggle*> toggles = _toggles;
    _forcingOff = true;
    for (Toggle* t : toggles) {
        if (t != &toggle && t->IsOn()) t->Set(false, notify);
    }
    _forcingOff = false;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    const std::vector<Toggle*> toggles = _toggles;
    // Without this flag the last toggle still on would refuse to go off.
    _forcingOff = true;
    for (Toggle* t : toggles)
        t->Set(false, notify);
    _forcingOff = false;
}

// With none on, the first registered is switched on unless all-off is allowed. With several on,
// the first registered of them wins, even where all-off is allowed.
void ToggleGroup::Start() {
    if (_toggles.empty()) return;
    const auto on = ActiveToggles();
    if (on.empty()) {
        if (!_allowSwitchOff) _toggles.front()->Set(true, true);
    } else if (on.size() > 1) {
        NotifyToggleOn(*on.front(), true);
    }
}

} // namespace Engine
