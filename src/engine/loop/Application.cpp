#include "engine/loop/Application.h"

#include "core/Log.h"
#include "core/SingletonMono.h"
#include "engine/anim/Tween.h"
#include "engine/input/EventSystem.h"
#include "engine/object/Lifecycle.h"
#include "engine/platform/IPlatform.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/ViewManager.h"

#include <algorithm>
#include <exception>
#include <string>

namespace Engine {

namespace {
// The application constructed last. Each one remembers its predecessor in _previous and puts it
// back when destroyed, so nested applications must be destroyed in reverse order of construction.
Application* gCurrent = nullptr;
// A long stall (a breakpoint, a slow load) must not make frame-time movement jump across the screen.
constexpr double kMaxDeltaTime = 0.25;
} // namespace

Application::Application(IPlatform* platform, ApplicationOptions options)
    : _platform(platform), _previous(gCurrent) {
    gCurrent = this;
    Core::SingletonMonoState::SetAppIsClosing(false);
    if (options.virtualClock) {
        _virtualClock = std::make_unique<Core::VirtualClock>();
        _clock = _virtualClock.get();
    } else if (options.clock != nullptr) {
        _clock = options.clock;
    } else {
        _realClock = std::make_unique<Core::RealClock>();
        _clock = _realClock.get();
    }
    _lastClock = _clock->Now();
    _time = _lastClock;
    _frameClock.Set(_time);
    SetTargetFrameRate(options.targetFrameRate);
    _scheduler = std::make_unique<Core::Scheduler>(_frameClock);
    _tweens = std::make_unique<TweenRunner>();
    _scenes = std::make_unique<SceneManager>(*this);
    _views = std::make_unique<ViewManager>(*this);
    _events = std::make_unique<EventSystem>(*this, [this] { _views->BackButtonEvent(); });
    _rendering = std::make_unique<RenderSystem>(*this);
    if (_platform != nullptr) _platform->SetIdleWait([this](auto until) { IdleUntil(until); });
}

Application::~Application() {
    if (_platform != nullptr) _platform->SetIdleWait({});
    // Does nothing if Run has already announced the quit. Otherwise listeners hear it here, while
    // the scenes are still loaded.
    AnnounceQuit();
    // Components first (their routines, tweens and subscriptions end with them), then the services.
    _scenes->UnloadAll();
    // The services go in reverse order of construction, and gCurrent still points here meanwhile,
    // so teardown code can call Current().
    _rendering.reset();
    _events.reset();
    _views.reset();
    _scenes.reset();
    _tweens.reset();
    _scheduler.reset();
    gCurrent = _previous;
    // The closing flag is shared by the whole process, so the application that becomes current
    // again gets back the value that matches its own state.
    if (_previous != nullptr) Core::SingletonMonoState::SetAppIsClosing(_previous->_quitAnnounced);
}

Application& Application::Current() {
    return *gCurrent;
}
Application* Application::TryCurrent() {
    return gCurrent;
}

IRuntime& IRuntime::Current() {
    return *gCurrent;
}

IRuntime* IRuntime::TryCurrent() {
    return gCurrent;
}

// Declared with the scene, which knows only the runtime: the one runtime is the application.
Application& Scene::App() const {
    return static_cast<Application&>(_runtime);
}

Scene& Application::PersistentScene() {
    return _scenes->PersistentScene();
}

void Application::WalkScenes(EFind find, const std::function<bool(const Node&)>& fn) const {
    _scenes->WalkAll(find, fn);
}

void Application::SetTargetFrameRate(int framesPerSecond) {
    _targetFrameRate = framesPerSecond > 0 ? framesPerSecond : 60;
}

void Application::Quit(int exitCode) {
    _quitRequested = true;
    _exitCode = exitCode;
}

// Runs fn and turns anything it throws into a log line and one more _errorCount. A throwing Update
// on a node named Door logs "Update of a component on Door failed: " and the exception's text.
template <typename Fn> void Application::Guard(const char* step, const Component* component, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        ++_errorCount;
        std::string where = step;
        if (component != nullptr) where += " of a component on " + component->GetNode().Name();
        Core::LogError(where + " failed: " + e.what());
    } catch (...) {
        ++_errorCount;
        Core::LogError(std::string(step) + " failed");
    }
}

// ---- the frame ----------------------------------------------------------------------------------------

void Application::AdvanceTime() {
    if (_virtualClock) _virtualClock->AdvanceFrame();
    const double now = _clock->Now();
    // A stall of 2 s yields a delta of 0.25 s, and a clock that steps backwards yields 0, so frame
    // time never runs back.
    const double delta = std::clamp(now - _lastClock, 0.0, kMaxDeltaTime);
    _deltaTime = static_cast<float>(delta);
    // Takes the raw reading, not the capped one, so the 1.75 s cut from a 2 s stall is dropped
    // instead of being spread over later frames.
    _lastClock = now;
    // The virtual clock is exact frames already; summing its steps would only add rounding.
    _time = _virtualClock ? now : _time + delta;
    _frameClock.Set(_time);
    ++_frameCount;
    _scheduler->BeginFrame();
}

void Application::RunFrame() {
    if (_frameObserver) _frameObserver(true);
    AdvanceTime();
    Guard("Posted work", nullptr, [&] {
        // Work that throws stays queued; run the rest next frame rather than spinning here.
        _dispatcher.RunPending();
    });
    RunFrameSteps();
    _scenes->ActivatePending();
    HandleInput();
    UpdateComponents();
    Guard("A routine", nullptr, [&] { _scheduler->Tick(); });
    Guard("A tween", nullptr, [&] { _tweens->Step(_frameCount, _time); });
    for (Component* c : _frameComponents) {
        if (c->IsActiveAndEnabled() && Lifecycle::Started(*c))
            Guard("LateUpdate", c, [&] { Lifecycle::RunLateUpdate(*c); });
    }
    DestroyQueued();
    Guard("Building a scene", nullptr, [&] { _scenes->BuildPending(); });
    Draw();
    if (_frameObserver) _frameObserver(false);
}

// The list keeps only a weak pointer, so the returned handle is what keeps the step alive. A step
// added during frame 7 gets from = 8 and first runs then.
std::shared_ptr<void> Application::AtEachFrameStart(std::function<bool()> step) {
    auto held = std::make_shared<std::function<bool()>>(std::move(step));
    _frameSteps.push_back({held, _frameCount + 1});
    return held;
}

void Application::RunFrameSteps() {
    // By index: a step may add another, which starts next frame.
    for (std::size_t i = 0; i < _frameSteps.size(); ++i) {
        if (_frameSteps[i].from > _frameCount) continue;
        // Locking keeps the function alive while it runs, even if the step drops its own handle.
        const auto step = _frameSteps[i].step.lock();
        // One that throws stops rather than failing again every frame.
        bool done = true;
        if (step != nullptr) Guard("A frame step", nullptr, [&] { done = (*step)(); });
        // Looks the entry up again by index, since a step that added another may have moved the
        // vector's elements. Resetting the weak pointer marks a finished step for the erase below
        // even when the caller still holds the handle.
        if (done) _frameSteps[i].step.reset();
    }
    std::erase_if(_frameSteps, [](const FrameStep& s) { return s.step.expired(); });
}

// Time does not advance here: work run while idling sees the _time and _frameCount of the last
// frame. Quitting is tested before each wait, so posted work that calls Quit ends the idling.
void Application::IdleUntil(std::chrono::steady_clock::time_point until) {
    while (!_quitRequested && _dispatcher.WaitForWork(until)) {
        Guard("Posted work", nullptr, [&] { _dispatcher.RunPending(); });
    }
}

void Application::HandleInput() {
    _events->BeginFrame();
    if (_platform == nullptr) return;
    _inputQueue.clear();
    _platform->PollEvents(_inputQueue);
    for (const InputEvent& event : _inputQueue) {
        switch (event.type) {
        case EInputType::Quit:
            // Only sets the flag and exit code; the remaining events and the rest of this frame
            // still run.
            Quit(0);
            break;
        case EInputType::Pause:
        case EInputType::Resume: {
            const bool paused = event.type == EInputType::Pause;
            // A repeated pause or resume is dropped, so listeners hear only real changes.
            if (paused == _paused) break;
            _paused = paused;
            Guard("A pause listener", nullptr, [&] { _pauseChanged.Emit(paused); });
            break;
        }
        default:
            // Guarded one event at a time, so a handler that throws does not cost the events
            // queued behind it.
            Guard("Input handling", nullptr, [&] { _events->Process(event); });
            break;
        }
    }
}

void Application::UpdateComponents() {
    // Components are collected before any hook runs, because hooks may change the tree. Whatever
    // they add is picked up by the next frame's walk.
    _frameComponents.clear();
    _scenes->WalkAll(EFind::ActiveOnly, [&](const Node& node) {
        for (Component* c : node.GetComponents<Component>()) {
            if (c->IsActiveAndEnabled()) _frameComponents.push_back(c);
        }
        return true;
    });
    // Every new component starts before any component updates.
    for (Component* c : _frameComponents) {
        if (c->IsActiveAndEnabled() && !Lifecycle::Started(*c))
            Guard("Start", c, [&] { Lifecycle::RunStart(*c); });
    }
    for (Component* c : _frameComponents) {
        if (c->IsActiveAndEnabled() && Lifecycle::Started(*c))
            Guard("Update", c, [&] { Lifecycle::RunUpdate(*c); });
    }
}

// A negative delay counts as zero. Queued at time 10.0 with a delay of 0.5, the node goes at the
// end of the first frame whose time reaches 10.5.
void Application::QueueDestroy(Node& node, double delaySeconds) {
    _pendingNodes.push_back({NodeRef(&node), _time + std::max(0.0, delaySeconds)});
}

void Application::QueueDestroy(Component& component) {
    _pendingComponents.emplace_back(&component);
}

void Application::DestroyQueued() {
    // OnDestroy may destroy more; those go in the same pass. Bounded in case hooks keep making work.
    for (int pass = 0; pass < 16; ++pass) {
        bool any = false;
        std::vector<ComponentRef<Component>> components;
        // Swapped out first, so hooks that queue more components append to a fresh list and not to
        // the one being looped over.
        components.swap(_pendingComponents);
        for (const auto& ref : components) {
            if (Component* c = ref.Get()) {
                any = true;
                Guard("Destroying a component", c, [&] { Lifecycle::DestroyComponentNow(*c); });
            }
        }
        std::vector<PendingDestroy> due;
        std::vector<PendingDestroy> later;
        for (auto& pending : _pendingNodes) {
            if (pending.node.Get() == nullptr) continue;
            (pending.at <= _time + 1e-9 ? due : later).push_back(pending);
        }
        // Put back before anything is destroyed, so nodes queued by the hooks below join this list
        // and are seen in the next pass.
        _pendingNodes = std::move(later);
        for (const auto& pending : due) {
            // Asked again because destroying an earlier node in the list may have taken this one
            // with it.
            if (Node* node = pending.node.Get()) {
                any = true;
                Guard("Destroying a node", nullptr, [&] { Lifecycle::DestroyNow(*node); });
            }
        }
        // Stops once a pass destroys nothing. Work still queued after the sixteenth pass stays for
        // the next frame.
        if (!any) break;
    }
}

void Application::Draw() {
    if (_platform == nullptr) return;
    IRenderer& renderer = _platform->Renderer();
    Guard("Drawing", nullptr, [&] { _rendering->Render(_drawList, &renderer); });
    renderer.Submit(_drawList);
    _platform->Present(_targetFrameRate);
}

void Application::RunFrames(int count) {
    for (int i = 0; i < count && !_quitRequested; ++i)
        RunFrame();
}

// The condition is tested before each frame and once more after the last, so maxFrames of 3 allows
// four tests, and 0 tests without running a frame. It comes before the quit test, so a condition
// met in the quitting frame still counts.
bool Application::RunUntil(const std::function<bool()>& condition, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (condition()) return true;
        if (_quitRequested) return false;
        RunFrame();
    }
    return condition();
}

int Application::Run() {
    while (!_quitRequested)
        RunFrame();
    AnnounceQuit();
    return _exitCode;
}

void Application::AnnounceQuit() {
    if (_quitAnnounced) return;
    // Set before the listeners run, so a listener that leads back here cannot raise the event
    // twice.
    _quitAnnounced = true;
    // From here on scene singletons are not made again, however teardown asks for them.
    Core::SingletonMonoState::SetAppIsClosing(true);
    Guard("A quit listener", nullptr, [&] { _quitting.Emit(); });
}

// ---- objects ------------------------------------------------------------------------------------------

Node& Application::CreateNode(std::string name, ETransformKind kind) {
    Scene* scene = _scenes->ActiveScene();
    return (scene != nullptr ? *scene : _scenes->PersistentScene()).CreateRoot(std::move(name), kind);
}

void Application::WalkLoaded(EFind find, const std::function<bool(const Node&)>& fn) const {
    // Returning true carries the walk on, so destroyed nodes are passed over without fn seeing
    // them; fn returns false to stop.
    _scenes->WalkAll(find, [&](const Node& node) { return node.IsDestroyed() || fn(node); });
}

Node* Application::FindByName(std::string_view name, EFind find) const {
    const Node* found = nullptr;
    WalkLoaded(find, [&](const Node& node) {
        if (node.Name() == name) found = &node;
        return found == nullptr;
    });
    return const_cast<Node*>(found);
}

Node* Application::FindWithTag(std::string_view tag, EFind find) const {
    const Node* found = nullptr;
    WalkLoaded(find, [&](const Node& node) {
        if (node.Tag() == tag) found = &node;
        return found == nullptr;
    });
    return const_cast<Node*>(found);
}

std::vector<Node*> Application::FindAllWithTag(std::string_view tag, EFind find) const {
    std::vector<Node*> found;
    WalkLoaded(find, [&](const Node& node) {
        if (node.Tag() == tag) found.push_back(const_cast<Node*>(&node));
        return true;
    });
    return found;
}

// For "Main/Canvas/Title" the first loop looks in scenes named Main for a root Canvas and asks it
// for "Title". If that fails, the second loop takes Main itself as a root name. A path without a
// slash is only tried as a root.
Node* Application::FindByPath(std::string_view path) const {
    const std::size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);

    auto inRoots = [](const std::vector<Node*>& roots, std::string_view relative) -> Node* {
        const std::size_t cut = relative.find('/');
        const std::string_view rootName = relative.substr(0, cut);
        for (Node* root : roots) {
            if (root->Name() != rootName) continue;
            if (cut == std::string_view::npos) return root;
            // Roots may share a name, so one that lacks the rest of the path does not end the
            // search.
            if (Node* found = root->Find(relative.substr(cut + 1))) return found;
        }
        return nullptr;
    };
    std::vector<Scene*> scenes = _scenes->LoadedScenes();
    scenes.push_back(&_scenes->PersistentScene());
    // "SceneName/Root/..." first, then "Root/..." in any scene.
    for (Scene* scene : scenes) {
        if (scene->Name() == first && !rest.empty()) {
            if (Node* found = inRoots(scene->Roots(), rest)) return found;
        }
    }
    for (Scene* scene : scenes) {
        if (Node* found = inRoots(scene->Roots(), path)) return found;
    }
    return nullptr;
}

} // namespace Engine
