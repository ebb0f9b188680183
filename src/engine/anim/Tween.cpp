/*
 * Drives values over time: a set stores its running tweens as callables, and the runner steps each
 * registered set with the frame number and clock. The target helpers read the start value, wrap a
 * setter with a check that the target still lives, and hand it to Start. Callbacks may start or
 * kill tweens in the middle of a step, so loops go by index, callables are copied out before they
 * run, and ended tweens are only marked until no step is walking the list. A set and its runner
 * hold pointers to each other, and whichever goes first clears the other's.
 */
#include "engine/anim/Tween.h"

#include "engine/object/IRuntime.h"
#include "engine/object/Node.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Slider.h"

#include <algorithm>

namespace Engine {

namespace {
// Frame times are sums of 1/60: an end that falls on a frame must not slip to the next by rounding.
constexpr double kTimeTolerance = 1e-9;

// A t above 1 goes past `to`, so a curve that overshoots carries through to the target.
template <typename T> T Mix(T from, T to, float t) {
    return from + (to - from) * t;
}

// Applies `set(target, t)` while the target lives; the tween ends quietly once the target is gone.
template <typename Ref, typename Set> TweenSet::Apply OnLiveTarget(Ref ref, Set set) {
    // The reference is looked up again on each call, so a target destroyed between frames is
    // noticed before it is touched.
    return [ref, set](float t) {
        auto* target = ref.Get();
        if (target == nullptr) return false;
        set(*target, t);
        return true;
    };
}
} // namespace

TweenSet::TweenSet() {
    // With no runtime the set stays unregistered, and Start then refuses every tween.
    if (IRuntime* app = IRuntime::TryCurrent()) {
        _runner = &app->Tweens();
        _runner->Add(*this);
    }
}

TweenSet::~TweenSet() {
    if (_runner != nullptr) _runner->Remove(*this);
}

TweenId TweenSet::Start(float duration, Apply apply, Callback onComplete, EEase ease) {
    // The empty id tells the caller nothing was started; onComplete is dropped and will not run.
    if (_runner == nullptr || !apply) return {};
    IRuntime& app = IRuntime::Current();
    Tween tween;
    tween.id = _runner->NextId();
    tween.startFrame = app.FrameCount();
    tween.startTime = app.Time();
    // A negative duration counts as zero, which completes at the first step of a later frame.
    tween.duration = std::max(0.0f, duration);
    tween.ease = ease;
    tween.apply = std::move(apply);
    tween.onComplete = std::move(onComplete);
    _tweens.push_back(std::move(tween));
    return _tweens.back().id;
}

void TweenSet::Step(std::uint64_t frame, double now) {
    ++_stepping;
    // Tweens started during the step (by a completion) wait for the next frame.
    const std::size_t count = _tweens.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The frame test keeps a tween from being applied in the frame it was started in.
        if (_tweens[i].ended || _tweens[i].startFrame >= frame) continue;
        const double elapsed = now - _tweens[i].startTime;
        // With duration 0.5, a clock sum of 0.4999999999 already counts as the end.
        const bool last = _tweens[i].duration <= 0.0f || elapsed + kTimeTolerance >= _tweens[i].duration;
        // The last step passes exactly 1, however far the frame ran past the end; before that,
        // 0.25 s of 0.5 s gives 0.5.
        const float t = last ? 1.0f : static_cast<float>(elapsed / _tweens[i].duration);
        // Copy the callable: applying may start tweens, which can move the vector.
        Apply apply = _tweens[i].apply;
        const bool alive = apply(Evaluate(_tweens[i].ease, t));
        // Applying may have killed this very tween; its completion must not run after that.
        if (_tweens[i].ended) continue;
        if (!alive) {
            // The target is gone, so the completion is discarded unrun.
            _tweens[i].ended = true;
        } else if (last) {
            Finish(_tweens[i], true);
        }
    }
    --_stepping;
    // Only the outermost step erases, since erasing earlier would shift the indices a step still
    // uses.
    if (_stepping == 0) std::erase_if(_tweens, [](const Tween& t) { return t.ended; });
}

void TweenSet::Finish(Tween& tween, bool runCompletion) {
    // Marked before the callback runs, so a Kill of the same id from inside it finds nothing and
    // the completion cannot run twice.
    tween.ended = true;
    // Moved to a local because the callback may start tweens; the vector can then reallocate and
    // leave `tween` dangling.
    Callback done = std::move(tween.onComplete);
    if (runCompletion && done) done();
}

void TweenSet::Kill(TweenId id, bool complete) {
    for (std::size_t i = 0; i < _tweens.size(); ++i) {
        // An empty id matches no tween, as the runner numbers them from 1.
        if (_tweens[i].id != id || _tweens[i].ended) continue;
        if (complete) {
            Apply apply = _tweens[i].apply;
            if (!apply(Evaluate(_tweens[i].ease, 1.0f))) {
                // The target is gone: the tween ends without its completion and stays in the list,
                // marked, until a later erase.
                _tweens[i].ended = true;
                return;
            }
        }
        Finish(_tweens[i], complete);
        break;
    }
    if (_stepping == 0) std::erase_if(_tweens, [](const Tween& t) { return t.ended; });
}

void TweenSet::KillAll(bool complete) {
    // Ids are gathered first because Kill erases entries and completions may add some. Tweens that
    // a completion starts are not in the list and keep running.
    std::vector<TweenId> ids;
    for (const Tween& t : _tweens) {
        if (!t.ended) ids.push_back(t.id);
    }
    for (TweenId id : ids)
        Kill(id, complete);
}

bool TweenSet::IsPlaying(TweenId id) const {
    // A tween asked about from its own completion is already marked ended and counts as not
    // playing.
    return std::any_of(_tweens.begin(), _tweens.end(),
                       [&](const Tween& t) { return t.id == id && !t.ended; });
}

std::size_t TweenSet::Count() const {
    return static_cast<std::size_t>(
        std::count_if(_tweens.begin(), _tweens.end(), [](const Tween& t) { return !t.ended; }));
}

// ---- target helpers -----------------------------------------------------------------------------------

TweenId TweenSet::MoveTo(Node& node, Vec2 target, float duration, Callback onArrive, EEase ease) {
    // The start is read at the call, not at the first step, so a move made in between is
    // overwritten.
    const Vec2 from = node.WorldPosition();
    auto apply = OnLiveTarget(NodeRef(&node),
                              [from, target](Node& n, float t) { n.SetWorldPosition(Mix(from, target, t)); });
    return Start(duration, std::move(apply), std::move(onArrive), ease);
}

TweenId TweenSet::MoveLocalTo(Node& node, Vec2 target, float duration, Callback onArrive, EEase ease) {
    const Vec2 from = node.LocalPosition();
    auto apply = OnLiveTarget(NodeRef(&node),
                              [from, target](Node& n, float t) { n.SetLocalPosition(Mix(from, target, t)); });
    return Start(duration, std::move(apply), std::move(onArrive), ease);
}

TweenId TweenSet::MoveAnchoredTo(Node& node, Vec2 target, float duration, Callback onArrive, EEase ease) {
    const Vec2 from = node.AnchoredPosition();
    auto apply = OnLiveTarget(
        NodeRef(&node), [from, target](Node& n, float t) { n.SetAnchoredPosition(Mix(from, target, t)); });
    return Start(duration, std::move(apply), std::move(onArrive), ease);
}

TweenId TweenSet::ScaleTo(Node& node, Vec2 target, float duration, Callback onComplete, EEase ease) {
    const Vec2 from = node.LocalScale();
    auto apply = OnLiveTarget(NodeRef(&node),
                              [from, target](Node& n, float t) { n.SetLocalScale(Mix(from, target, t)); });
    return Start(duration, std::move(apply), std::move(onComplete), ease);
}

TweenId TweenSet::Fade(Graphic& graphic, float alpha, float duration, Callback onComplete, EEase ease) {
    const float from = graphic.Alpha();
    auto apply = OnLiveTarget(ComponentRef<Graphic>(&graphic),
                              [from, alpha](Graphic& g, float t) { g.SetAlpha(Mix(from, alpha, t)); });
    return Start(duration, std::move(apply), std::move(onComplete), ease);
}

TweenId TweenSet::Fade(CanvasGroup& group, float alpha, float duration, Callback onComplete, EEase ease) {
    const float from = group.Alpha();
    auto apply = OnLiveTarget(ComponentRef<CanvasGroup>(&group),
                              [from, alpha](CanvasGroup& g, float t) { g.SetAlpha(Mix(from, alpha, t)); });
    return Start(duration, std::move(apply), std::move(onComplete), ease);
}

TweenId TweenSet::ColorTo(Graphic& graphic, Color color, float duration, Callback onComplete, EEase ease) {
    const Color from = graphic.GetColor();
    auto apply = OnLiveTarget(ComponentRef<Graphic>(&graphic), [from, color](Graphic& g, float t) {
        g.SetColor(Color::Lerp(from, color, t));
    });
    return Start(duration, std::move(apply), std::move(onComplete), ease);
}

TweenId TweenSet::SliderValue(Slider& slider, float value, float duration, Callback onComplete, EEase ease) {
    const float from = slider.Value();
    // Any eased value of 1 or more sets the end value, so an overshoot is not passed to the
    // slider.
    auto apply = OnLiveTarget(ComponentRef<Slider>(&slider), [from, value](Slider& s, float t) {
        // The end is set exactly, so "has reached 1" holds on the last frame.
        s.SetValue(t >= 1.0f ? value : Mix(from, value, t));
    });
    return Start(duration, std::move(apply), std::move(onComplete), ease);
}

TweenId TweenSet::Value(float from, float to, float duration, std::function<void(float)> onUpdate,
                        Callback onComplete, EEase ease) {
    // There is no target to watch here: the tween runs until it completes, is killed or its set
    // goes, so whatever onUpdate refers to must last as long.
    if (!onUpdate) return {};
    return Start(
        duration,
        [from, to, onUpdate = std::move(onUpdate)](float t) {
            onUpdate(t >= 1.0f ? to : Mix(from, to, t));
            return true;
        },
        std::move(onComplete), ease);
}

// ---- runner -------------------------------------------------------------------------------------------

TweenRunner::~TweenRunner() {
    // Sets that outlive the runner must not call Remove on it; their later Start calls return an
    // empty id.
    for (TweenSet* set : _sets) {
        if (set != nullptr) set->_runner = nullptr;
    }
}

void TweenRunner::Add(TweenSet& set) {
    _sets.push_back(&set);
}

void TweenRunner::Remove(TweenSet& set) {
    // Nulled, not erased: a step may be walking the list.
    for (TweenSet*& s : _sets) {
        if (s == &set) s = nullptr;
    }
}

void TweenRunner::Step(std::uint64_t frame, double now) {
    _frame = frame;
    _now = now;
    // Sets created during the walk land beyond `count` and wait for the next step. Entries are
    // read by index each time, as adding may move the vector and a destroyed set leaves a null.
    const std::size_t count = _sets.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (_sets[i] != nullptr && !_sets[i]->_tweens.empty()) _sets[i]->Step(frame, now);
    }
    // The nulls left by Remove are swept only now that the walk is over.
    std::erase(_sets, nullptr);
}

std::size_t TweenRunner::ActiveCount() const {
    std::size_t n = 0;
    for (const TweenSet* s : _sets) {
        if (s != nullptr) n += s->Count();
    }
    return n;
}

} // namespace Engine
