// Tweens: values driven from a start to an end over a duration on the frame clock. A TweenSet owns its
// tweens (a component has one); they stop when the set goes. A tween whose target node is destroyed
// ends quietly, without its completion.
#pragma once

#include "engine/anim/Ease.h"
#include "engine/render/Types.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Engine {

class Node;
class Graphic;
class CanvasGroup;
class Slider;
class TweenRunner;

struct TweenId {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const TweenId&) const = default;
};

class TweenSet {
public:
    // Applies the eased progress (0..1) to a target; returns false once the target is gone.
    using Apply = std::function<bool(float eased)>;
    using Callback = std::function<void()>;

    TweenSet();
    ~TweenSet();
    TweenSet(const TweenSet&) = delete;
    TweenSet& operator=(const TweenSet&) = delete;

    // The tween starts on this frame and is first applied on the next; it completes on the first frame
    // at which `duration` seconds have passed: the end value is applied, then `onComplete` runs.
    TweenId Start(float duration, Apply apply, Callback onComplete = {}, EEase ease = kDefaultEase);

    // Moves the node's world position in a straight line to `target`.
    TweenId MoveTo(Node& node, Vec2 target, float duration, Callback onArrive = {},
                   EEase ease = kDefaultEase);
    TweenId MoveLocalTo(Node& node, Vec2 target, float duration, Callback onArrive = {},
                        EEase ease = kDefaultEase);
    // A rect node's anchored position.
    TweenId MoveAnchoredTo(Node& node, Vec2 target, float duration, Callback onArrive = {},
                           EEase ease = kDefaultEase);
    TweenId ScaleTo(Node& node, Vec2 target, float duration, Callback onComplete = {},
                    EEase ease = kDefaultEase);
    // The alpha of a text or image.
    TweenId Fade(Graphic& graphic, float alpha, float duration, Callback onComplete = {},
                 EEase ease = kDefaultEase);
    TweenId Fade(CanvasGroup& group, float alpha, float duration, Callback onComplete = {},
                 EEase ease = kDefaultEase);
    TweenId ColorTo(Graphic& graphic, Color color, float duration, Callback onComplete = {},
                    EEase ease = kDefaultEase);
    // A slider's value (notifying its listeners each frame).
    TweenId SliderValue(Slider& slider, float value, float duration, Callback onComplete = {},
                        EEase ease = kDefaultEase);
    // Any float: `onUpdate` receives from + (to - from) * eased progress.
    TweenId Value(float from, float to, float duration, std::function<void(float)> onUpdate,
                  Callback onComplete = {}, EEase ease = kDefaultEase);

    // Ends the tween; with `complete` it jumps to its end value and runs its completion first.
    void Kill(TweenId id, bool complete = false);
    void KillAll(bool complete = false);
    bool IsPlaying(TweenId id) const;
    std::size_t Count() const;

private:
    friend class TweenRunner;
    struct Tween {
        TweenId id;
        std::uint64_t startFrame = 0;
        double startTime = 0.0;
        float duration = 0.0f;
        EEase ease = kDefaultEase;
        Apply apply;
        Callback onComplete;
        bool ended = false;
    };
    void Step(std::uint64_t frame, double now);
    void Finish(Tween& tween, bool runCompletion);

    TweenRunner* _runner = nullptr;
    std::vector<Tween> _tweens;
    int _stepping = 0;
};

// Steps every TweenSet once a frame; owned by the Application.
class TweenRunner {
public:
    TweenRunner() = default;
    ~TweenRunner();
    TweenRunner(const TweenRunner&) = delete;
    TweenRunner& operator=(const TweenRunner&) = delete;

    void Step(std::uint64_t frame, double now);
    std::size_t ActiveCount() const;

private:
    friend class TweenSet;
    void Add(TweenSet& set);
    void Remove(TweenSet& set);
    TweenId NextId() { return TweenId{_nextId++}; }

    std::vector<TweenSet*> _sets;
    std::uint64_t _nextId = 1;
    std::uint64_t _frame = 0;
    double _now = 0.0;
};

} // namespace Engine
