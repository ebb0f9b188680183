// What the engine's folders below the loop ask of the application that runs them: frame time, the
// scheduler, the loaded nodes and the loop's systems. The Application implements it, so nodes, widgets
// and tweens reach the running loop without including it.
#pragma once

#include "engine/object/Node.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Core {
class Scheduler;
}

namespace Engine {

class IPlatform;
class RenderSystem;
class Scene;
class TweenRunner;
class ViewManager;

class IRuntime {
public:
    // The running application's; there is always one while engine code runs.
    static IRuntime& Current();
    static IRuntime* TryCurrent();

    // Frame time since start, the time since the previous frame, frames run so far.
    virtual double Time() const = 0;
    virtual float DeltaTime() const = 0;
    virtual std::uint64_t FrameCount() const = 0;

    virtual Core::Scheduler& Scheduler() = 0;
    virtual ViewManager& Views() = 0;
    virtual TweenRunner& Tweens() = 0;
    virtual RenderSystem& Rendering() = 0;
    // Null when the loop runs with no platform (unit tests).
    virtual IPlatform* Platform() const = 0;
    // The scene of the nodes that survive scene loads.
    virtual Scene& PersistentScene() = 0;

    // A new root node in the active scene (the persistent scene when none is loaded).
    virtual Node& CreateNode(std::string name, ETransformKind kind = ETransformKind::Point) = 0;
    // First node of that name in all loaded scenes, hierarchy order.
    virtual Node* FindByName(std::string_view name, EFind find = EFind::ActiveOnly) const = 0;
    template <typename T> std::vector<T*> FindComponentsOfType(EFind find = EFind::ActiveOnly) const {
        std::vector<T*> found;
        WalkLoaded(find, [&](const Node& node) {
            for (T* c : node.GetComponents<T>())
                found.push_back(c);
            return true;
        });
        return found;
    }
    template <typename T> T* FindComponentOfType(EFind find = EFind::ActiveOnly) const {
        T* result = nullptr;
        WalkLoaded(find, [&](const Node& node) {
            result = node.GetComponent<T>();
            return result == nullptr;
        });
        return result;
    }
    // Every node of the loaded scenes, destroyed ones included, in hierarchy order, while `fn` is true.
    virtual void WalkScenes(EFind find, const std::function<bool(const Node&)>& fn) const = 0;

    // Internal: used by nodes.
    virtual void QueueDestroy(Node& node, double delaySeconds) = 0;
    virtual void QueueDestroy(Component& component) = 0;

protected:
    IRuntime() = default;
    ~IRuntime() = default;
    // The loaded nodes that are not destroyed, in hierarchy order, while `fn` is true.
    virtual void WalkLoaded(EFind find, const std::function<bool(const Node&)>& fn) const = 0;
};

// Frame time, as components read it.
struct Time {
    static float DeltaTime() { return IRuntime::Current().DeltaTime(); }
    static double Now() { return IRuntime::Current().Time(); }
    static std::uint64_t FrameCount() { return IRuntime::Current().FrameCount(); }
};

} // namespace Engine
