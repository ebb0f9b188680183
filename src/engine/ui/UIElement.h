// A UI element the view manager shows and hides by element name and category: a screen, a popup, a
// toast. Hidden means its node is inactive. Shows and hides are instant or animated; AfterShow is
// raised each time a show has finished, AfterHide each time a hide has.
#pragma once

#include "core/Signal.h"
#include "engine/anim/Tween.h"
#include "engine/object/Component.h"
#include "engine/render/Types.h"

#include <string>

namespace Engine {

class CanvasGroup;
class ViewManager;

enum class EViewAnimation : std::uint8_t {
    None,
    Fade,    // alpha 0 to 1
    Pop,     // grows from 85 % with a fade, as popups do
    SlideUp, // comes up from below the screen
};

enum class EViewState : std::uint8_t { Hidden, Showing, Visible, Hiding };

class UIElement : public Component {
public:
    UIElement(std::string elementName, std::string elementCategory);

    const std::string& ElementName() const { return _elementName; }
    const std::string& ElementCategory() const { return _elementCategory; }

    EViewState State() const { return _state; }
    // Showing or shown.
    bool IsVisible() const { return _state == EViewState::Showing || _state == EViewState::Visible; }

    void SetShowAnimation(EViewAnimation animation, float duration = 0.25f) {
        _showAnimation = animation;
        _showDuration = duration;
    }
    void SetHideAnimation(EViewAnimation animation, float duration = 0.2f) {
        _hideAnimation = animation;
        _hideDuration = duration;
    }
    float ShowDuration() const { return _showAnimation == EViewAnimation::None ? 0.0f : _showDuration; }
    float HideDuration() const { return _hideAnimation == EViewAnimation::None ? 0.0f : _hideDuration; }
    // Whether Init hides the element (the default) or leaves it shown.
    void SetStartHidden(bool hidden) { _startHidden = hidden; }

    // Takes the element's resting layout and its start state: hidden at once unless told otherwise.
    void Init();
    void Show(bool instant = false);
    void Hide(bool instant = false);

    [[nodiscard]] Core::Subscription OnBeforeShow(std::function<void()> fn) {
        return _beforeShow.Connect(std::move(fn));
    }
    [[nodiscard]] Core::Subscription OnAfterShow(std::function<void()> fn) {
        return _afterShow.Connect(std::move(fn));
    }
    [[nodiscard]] Core::Subscription OnBeforeHide(std::function<void()> fn) {
        return _beforeHide.Connect(std::move(fn));
    }
    [[nodiscard]] Core::Subscription OnAfterHide(std::function<void()> fn) {
        return _afterHide.Connect(std::move(fn));
    }

    ~UIElement() override;

protected:
    void OnAdded() override;

private:
    CanvasGroup& Group();
    void ApplyPose(EViewAnimation animation, float t);
    void FinishShow();
    void FinishHide();
    void CaptureRest();

    std::string _elementName;
    std::string _elementCategory;
    EViewState _state = EViewState::Visible;
    EViewAnimation _showAnimation = EViewAnimation::Fade;
    EViewAnimation _hideAnimation = EViewAnimation::Fade;
    float _showDuration = 0.25f;
    float _hideDuration = 0.2f;
    bool _startHidden = true;
    bool _restCaptured = false;
    Vec2 _restPosition;
    Vec2 _restScale{1.0f, 1.0f};
    TweenId _transition;
    float _progress = 1.0f;
    ViewManager* _manager = nullptr;
    Core::Signal<> _beforeShow;
    Core::Signal<> _afterShow;
    Core::Signal<> _beforeHide;
    Core::Signal<> _afterHide;
};

} // namespace Engine
