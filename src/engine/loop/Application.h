// The engine's one main loop and the owner of everything that runs on it: the clock, the routine
// scheduler, scenes, the view manager, input and the tweens. One Application exists at a time.
//
// A frame, in order: posted main-thread work; frame-start steps; scene activations allowed last frame; input
// (pointer events, the back key); Start then Update of components; routines; tweens; LateUpdate; destruction
// of nodes marked this frame; builds of pending scene loads; drawing and presenting.
#pragma once

#include "core/Clock.h"
#include "core/MainThreadDispatcher.h"
#include "core/Scheduler.h"
#include "core/Signal.h"
#include "engine/object/IRuntime.h"
#include "engine/object/Node.h"
#include "engine/render/DrawList.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class IPlatform;
class SceneManager;
class ViewManager;
class EventSystem;
class TweenRunner;
class RenderSystem;
struct InputEvent;

struct ApplicationOptions {
    // Exactly 1/60 s a frame, whatever the wall clock says: for tests, replays and the headless platform.
    bool virtualClock = false;
    int targetFrameRate = 60;
    // A clock of the caller's instead of the wall clock (tests that stage stalls); it must outlive the
    // application. Ignored with virtualClock.
    const Core::IClock* clock = nullptr;
};

class Application final : public IRuntime {
public:
    // The platform may be null: the loop then reads no input and draws nothing (unit tests).
    explicit Application(IPlatform* platform = nullptr, ApplicationOptions options = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The running application; there is always one while engine code runs.
    static Application& Current();
    static Application* TryCurrent();

    // ---- loop --------------------------------------------------------------------------------------
    void RunFrame();
    // Runs `count` frames, or fewer if quitting is requested.
    void RunFrames(int count);
    // Runs frames until `condition` holds (checked after each frame) or `maxFrames` have run; true if it
    // held.
    bool RunUntil(const std::function<bool()>& condition, int maxFrames);
    // Runs until Quit; returns the exit code.
    int Run();
    void Quit(int exitCode = 0);
    bool QuitRequested() const { return _quitRequested; }

    int TargetFrameRate() const { return _targetFrameRate; }
    // Values of zero or less restore the default 60.
    void SetTargetFrameRate(int framesPerSecond);
    bool UsesVirtualClock() const { return _virtualClock != nullptr; }

    // Time of the current frame since start (the sum of the frames' capped times, which routines and
    // tweens follow), the time since the previous frame, frames run so far.
    double Time() const override { return _time; }
    float DeltaTime() const override { return _deltaTime; }
    std::uint64_t FrameCount() const override { return _frameCount; }
    // True from a pause event (the application went to the background) until the resume.
    bool Paused() const { return _paused; }
    [[nodiscard]] Core::Subscription OnApplicationPause(std::function<void(const bool& paused)> listener) {
        return _pauseChanged.Connect(std::move(listener));
    }
    // Raised once when the loop ends (after Run, or when the application goes), before scenes unload.
    [[nodiscard]] Core::Subscription OnApplicationQuit(std::function<void()> listener) {
        return _quitting.Connect(std::move(listener));
    }
    // Exceptions escaping component hooks, routines and posted work are logged and counted, and the
    // frame goes on.
    std::size_t ErrorCount() const { return _errorCount; }

    // Runs `step` as each frame starts (after the posted work, before the scene activations), from the
    // next frame on, until it returns true or the returned handle is dropped. A scene switch decided
    // there shows in that frame; one decided in an Update or a routine waits for the next frame's.
    [[nodiscard]] std::shared_ptr<void> AtEachFrameStart(std::function<bool()> step);
    // Told when each frame begins (true) and when it has been presented (false): a benchmark times the
    // loop's own work this way, apart from whatever drives the frames. One observer; empty to stop.
    void ObserveFrames(std::function<void(bool begins)> observer) { _frameObserver = std::move(observer); }

    // ---- services ----------------------------------------------------------------------------------
    Core::Scheduler& Scheduler() override { return *_scheduler; }
    Core::MainThreadDispatcher& Dispatcher() { return _dispatcher; }
    // The raw clock (wall or virtual); frame time is Time().
    const Core::IClock& Clock() const { return *_clock; }
    SceneManager& Scenes() { return *_scenes; }
    ViewManager& Views() override { return *_views; }
    EventSystem& Events() { return *_events; }
    TweenRunner& Tweens() override { return *_tweens; }
    RenderSystem& Rendering() override { return *_rendering; }
    IPlatform* Platform() const override { return _platform; }
    Scene& PersistentScene() override;

    // ---- objects -----------------------------------------------------------------------------------
    // A new root node in the active scene (the persistent scene when none is loaded).
    Node& CreateNode(std::string name, ETransformKind kind = ETransformKind::Point) override;
    // First node of that name in all loaded scenes, hierarchy order.
    Node* FindByName(std::string_view name, EFind find = EFind::ActiveOnly) const override;
    Node* FindWithTag(std::string_view tag, EFind find = EFind::ActiveOnly) const;
    std::vector<Node*> FindAllWithTag(std::string_view tag, EFind find = EFind::ActiveOnly) const;
    // "SceneName/Root/Child" or "Root/Child"; inactive nodes are found too.
    Node* FindByPath(std::string_view path) const;
    // FindComponentsOfType<T>() and FindComponentOfType<T>() come from IRuntime.
    void WalkScenes(EFind find, const std::function<bool(const Node&)>& fn) const override;

    // Internal: used by nodes.
    void QueueDestroy(Node& node, double delaySeconds) override;
    void QueueDestroy(Component& component) override;

private:
    void WalkLoaded(EFind find, const std::function<bool(const Node&)>& fn) const override;
    void AdvanceTime();
    void RunFrameSteps();
    // Between frames, while the platform waits for the next one: posted work runs as it comes.
    void IdleUntil(std::chrono::steady_clock::time_point until);
    void HandleInput();
    void UpdateComponents();
    void DestroyQueued();
    void Draw();
    void AnnounceQuit();
    template <typename Fn> void Guard(const char* step, const Component* component, Fn&& fn);

    IPlatform* _platform;
    std::unique_ptr<Core::VirtualClock> _virtualClock;
    std::unique_ptr<Core::RealClock> _realClock;
    const Core::IClock* _clock = nullptr;
    // What the scheduler reads: _time, not the raw clock.
    Core::ManualClock _frameClock;
    std::unique_ptr<Core::Scheduler> _scheduler;
    Core::MainThreadDispatcher _dispatcher;
    std::unique_ptr<TweenRunner> _tweens;
    std::unique_ptr<SceneManager> _scenes;
    std::unique_ptr<ViewManager> _views;
    std::unique_ptr<EventSystem> _events;
    std::unique_ptr<RenderSystem> _rendering;

    struct PendingDestroy {
        NodeRef node;
        double at;
    };
    std::vector<PendingDestroy> _pendingNodes;
    struct FrameStep {
        std::weak_ptr<std::function<bool()>> step;
        std::uint64_t from; // the first frame it runs in
    };
    std::vector<FrameStep> _frameSteps;
    std::function<void(bool begins)> _frameObserver;
    std::vector<ComponentRef<Component>> _pendingComponents;
    std::vector<InputEvent> _inputQueue;
    std::vector<Component*> _frameComponents;
    DrawList _drawList;

    int _targetFrameRate = 60;
    double _time = 0.0;
    double _lastClock = 0.0;
    float _deltaTime = 0.0f;
    std::uint64_t _frameCount = 0;
    bool _quitRequested = false;
    int _exitCode = 0;
    bool _paused = false;
    Core::Signal<bool> _pauseChanged;
    Core::Signal<> _quitting;
    bool _quitAnnounced = false;
    std::size_t _errorCount = 0;
    Application* _previous = nullptr;
};

} // namespace Engine
