#include "engine/object/Component.h"

#include "core/Log.h"
#include "engine/anim/Tween.h"
#include "engine/object/IRuntime.h"
#include "engine/object/Lifecycle.h"
#include "engine/object/Node.h"
#include "engine/object/Scene.h"

namespace Engine {

Component::Component() = default;

// Tweens, then routines, then subscriptions end with the component.
Component::~Component() {
    // Left to the language, members would go in reverse declaration order, subscriptions first.
    _tweens.reset();
    _routines.reset();
    _subscriptions.Clear();
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    // Before attachment only the flag changes; Node::Attach refreshes later and picks it up.
    if (_node != nullptr) Lifecycle::RefreshComponent(*this);
}

Core::RoutineId Component::StartRoutine(Core::Routine routine) {
    if (_node == nullptr || _destroyed || !Lifecycle::IsLive(*_node)) {
        Core::LogError("A routine cannot start on the inactive node " +
                       (_node ? _node->Name() : std::string()));
        return {};
    }
    if (!_routines) _routines = std::make_unique<Core::RoutineSet>(_node->GetScene().Runtime().Scheduler());
    return _routines->Start(std::move(routine));
}

void Component::StopRoutine(Core::RoutineId id) {
    if (_routines) _routines->Stop(id);
}

void Component::StopAllRoutines() {
    if (_routines) _routines->StopAll();
}

bool Component::IsRoutineRunning(Core::RoutineId id) const {
    return _routines && _routines->IsRunning(id);
}

TweenSet& Component::Tweens() {
    if (!_tweens) _tweens = std::make_unique<TweenSet>();
    return *_tweens;
}

} // namespace Engine
