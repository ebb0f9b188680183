/*
 * Runs an element through hidden, showing, visible and hiding by posing its node's alpha, scale
 * and position. Show and Hide enter the in-between state and raise the before signal, then finish
 * at once or start a tween that feeds ApplyPose a progress, where 1 is the resting pose.
 * FinishShow and FinishHide settle the state and raise the after signal. The node is active from
 * the start of a show until the end of a hide.
 */
#include "engine/ui/UIElement.h"

#include "engine/anim/Ease.h"
#include "engine/object/IRuntime.h"
#include "engine/object/Node.h"
#include "engine/object/Scene.h"
#include "engine/render/Screen.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ViewManager.h"

namespace Engine {

UIElement::UIElement(std::string elementName, std::string elementCategory)
    : _elementName(std::move(elementName)), _elementCategory(std::move(elementCategory)) {}

UIElement::~UIElement() {
    if (_manager != nullptr) _manager->Unregister(*this);
}

void UIElement::OnAdded() {
    // Init depends on this: Hide does nothing for an element already Hidden, and Show does not
    // animate one already Visible.
    _state = GetNode().ActiveSelf() ? EViewState::Visible : EViewState::Hidden;
    _manager = &GetNode().GetScene().Runtime().Views();
    _manager->Register(*this);
}

CanvasGroup& UIElement::Group() {
    if (CanvasGroup* group = GetNode().GetComponent<CanvasGroup>()) return *group;
    return GetNode().AddComponent<CanvasGroup>();
}

void UIElement::CaptureRest() {
    // Taken once, before the first pose: a second capture during a transition would record a
    // shifted or scaled pose as the resting one.
    if (_restCaptured) return;
    _restCaptured = true;
    _restPosition = GetNode().AnchoredPosition();
    _restScale = GetNode().LocalScale();
}

void UIElement::Init() {
    CaptureRest();
    if (_startHidden) {
        Hide(true);
    } else {
        Show(true);
    }
}

void UIElement::ApplyPose(EViewAnimation animation, float t) {
    _progress = t;
    Node& node = GetNode();
    float alpha = 1.0f;
    Vec2 scale = _restScale;
    Vec2 position = _restPosition;
    switch (animation) {
    case EViewAnimation::None:
        break;
    case EViewAnimation::Fade:
        alpha = t;
        break;
    case EViewAnimation::Pop:
        alpha = t;
        // Grows from 0.85 of the resting scale; OutBack overshoots 1 on the way, so the element is
        // briefly larger than at rest.
        scale = _restScale * (0.85f + 0.15f * Evaluate(EEase::OutBack, t));
        break;
    case EViewAnimation::SlideUp:
        // Starts one screen height below rest. At t = 0.5 OutCubic gives 0.875, so on a 2000-high
        // screen the element is still 250 below.
        position = _restPosition - Vec2{0.0f, Screen::Height() * (1.0f - Evaluate(EEase::OutCubic, t))};
        break;
    }
    // None adds no canvas group, but resets the alpha of one that is there.
    if (animation != EViewAnimation::None || node.GetComponent<CanvasGroup>() != nullptr)
        Group().SetAlpha(alpha);
    if (node.IsRect()) node.SetAnchoredPosition(position);
    node.SetLocalScale(scale);
}

void UIElement::Show(bool instant) {
    if (_state == EViewState::Visible) {
        GetNode().SetActive(true);
        // A repeated show raises the after signal again, without a before signal.
        _afterShow.Emit();
        return;
    }
    if (_state == EViewState::Showing) {
        if (instant) {
            // The tween has to go first, or it would keep posing the element and finish the show a
            // second time.
            Tweens().Kill(_transition);
            ApplyPose(_showAnimation, 1.0f);
            FinishShow();
        }
        return;
    }
    CaptureRest();
    Tweens().Kill(_transition);
    // A show that interrupts a hide carries on from where the hide had got to.
    const float start = _state == EViewState::Hiding ? _progress : 0.0f;
    _state = EViewState::Showing;
    GetNode().SetActive(true);
    // An interrupted hide has left raycasts off.
    if (CanvasGroup* group = GetNode().GetComponent<CanvasGroup>()) group->SetBlocksRaycasts(true);
    _beforeShow.Emit();
    if (_state != EViewState::Showing) return; // a listener hid it again
    if (instant || ShowDuration() <= 0.0f) {
        ApplyPose(_showAnimation, 1.0f);
        FinishShow();
        return;
    }
    ApplyPose(_showAnimation, start);
    // Time shrinks with the distance left: a hide caught at 0.4 leaves 0.6 to cover, so a 0.25
    // second show takes 0.15.
    _transition = Tweens().Value(
        start, 1.0f, ShowDuration() * (1.0f - start), [this](float t) { ApplyPose(_showAnimation, t); },
        [this] { FinishShow(); }, EEase::Linear);
}

void UIElement::FinishShow() {
    _state = EViewState::Visible;
    _afterShow.Emit();
}

void UIElement::Hide(bool instant) {
    if (_state == EViewState::Hidden) return;
    if (_state == EViewState::Hiding) {
        if (instant) {
            Tweens().Kill(_transition);
            FinishHide();
        }
        return;
    }
    CaptureRest();
    Tweens().Kill(_transition);
    const float start = _state == EViewState::Showing ? _progress : 1.0f;
    _state = EViewState::Hiding;
    // Nothing in a closing element can be pressed.
    Group().SetBlocksRaycasts(false);
    _beforeHide.Emit();
    // A listener showed it again, and that show now owns the state and the transition.
    if (_state != EViewState::Hiding) return;
    if (instant || HideDuration() <= 0.0f) {
        FinishHide();
        return;
    }
    ApplyPose(_hideAnimation, start);
    _transition = Tweens().Value(
        start, 0.0f, HideDuration() * start, [this](float t) { ApplyPose(_hideAnimation, t); },
        [this] { FinishHide(); }, EEase::Linear);
}

void UIElement::FinishHide() {
    // Back to the resting pose, so the next show starts from the real layout.
    ApplyPose(EViewAnimation::None, 1.0f);
    Group().SetBlocksRaycasts(true);
    _state = EViewState::Hidden;
    GetNode().SetActive(false);
    // Raised last, with the state and node settled, so a listener can call Show straight away.
    _afterHide.Emit();
}

} // namespace Engine
