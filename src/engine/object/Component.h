// Behaviour attached to a node. The loop calls the lifecycle hooks; each component owns its routines,
// tweens and subscriptions, so they end with it.
#pragma once

#include "core/Routine.h"
#include "core/Scheduler.h"
#include "core/Subscription.h"

#include <memory>

namespace Engine {

class Node;
class TweenSet;

class Component {
public:
    Component();
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Node& GetNode() const { return *_node; }

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled, on a node active in the hierarchy of a loaded scene, and not destroyed.
    bool IsActiveAndEnabled() const { return _live; }

    // Starts a routine owned by this component; it stops when the component's node goes inactive or
    // the component is destroyed. Refused (an empty id, the routine not run) while the node is inactive.
    Core::RoutineId StartRoutine(Core::Routine routine);
    void StopRoutine(Core::RoutineId id);
    void StopAllRoutines();
    bool IsRoutineRunning(Core::RoutineId id) const;

    Core::SubscriptionBag& Subscriptions() { return _subscriptions; }
    // Tweens started here are stopped when the component goes; they keep running while it is disabled.
    TweenSet& Tweens();

protected:
    // Once, when the node is first active in a loaded scene (before the first OnEnable).
    virtual void Awake() {}
    virtual void OnEnable() {}
    // Once, before the first Update.
    virtual void Start() {}
    virtual void Update() {}
    // After every Update, routine and tween of the frame.
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    // When the component or its node is destroyed, if it was ever awake.
    virtual void OnDestroy() {}
    // Right after AddComponent, whatever the node's state; for set-up that must not wait for activation.
    virtual void OnAdded() {}

private:
    friend class Node;
    friend class Lifecycle;

    Node* _node = nullptr;
    bool _enabled = true;
    bool _awake = false;
    bool _live = false;
    bool _nodeLive = false;
    bool _started = false;
    bool _destroyed = false;
    std::unique_ptr<Core::RoutineSet> _routines;
    std::unique_ptr<TweenSet> _tweens;
    Core::SubscriptionBag _subscriptions;
};

} // namespace Engine
