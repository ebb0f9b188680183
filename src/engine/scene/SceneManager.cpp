/*
 * Runs scene loads as a queue of shared operations that the frame loop moves forward in two steps.
 * LoadSceneAsync appends an operation, BuildPending fills a detached scene for the front one, and
 * ActivatePending later moves that scene into the loaded list, refreshes its nodes and raises the
 * scene-loaded signal. Work happens only at the front of the queue, so at most one built scene
 * waits at a time. The persistent scene sits outside the loaded list, which keeps single loads
 * from tearing it down.
 */
#include "engine/scene/SceneManager.h"

#include "core/Log.h"
#include "engine/object/IRuntime.h"
#include "engine/object/Lifecycle.h"

#include <exception>

namespace Engine {

namespace {
constexpr double kHeldProgress = 0.9;

Core::Signal<const Scene*, ELoadSceneMode>& SceneLoadedSignal() {
    // Never destroyed: listeners may hold their subscriptions to process end.
    static auto* const signal = new Core::Signal<const Scene*, ELoadSceneMode>();
    return *signal;
}
} // namespace

SceneManager::SceneManager(IRuntime& app)
    : _app(app), _persistent(std::make_unique<Scene>(app, "DontDestroyOnLoad")) {
    Lifecycle::SetSceneLoaded(*_persistent, true);
}

SceneManager::~SceneManager() = default;

void SceneManager::Register(std::string name, SceneBuilder builder) {
    // An empty function is dropped here, so BuildPending can call whatever it finds under a
    // registered name without checking it.
    if (!builder) return;
    _builders.insert_or_assign(std::move(name), std::move(builder));
}

bool SceneManager::IsRegistered(std::string_view name) const {
    return _builders.find(name) != _builders.end();
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, ELoadSceneMode mode) {
    auto op = std::make_shared<AsyncOperation>(name, mode);
    if (!IsRegistered(name)) {
        // Done at once, so a caller waiting for progress or completion does not wait forever.
        op->_error = "Scene '" + name + "' is not registered";
        op->_progress = 1.0;
        op->_done = true;
        Core::LogError(op->_error);
        return op;
    }
    _queue.push_back(op);
    return op;
}

Core::Subscription SceneManager::OnSceneLoaded(std::function<void(const Scene&, ELoadSceneMode)> listener) {
    return SceneLoadedSignal().Connect(
        [listener = std::move(listener)](const Scene* const& scene, const ELoadSceneMode& mode) {
            listener(*scene, mode);
        });
}

Scene* SceneManager::GetSceneByName(std::string_view name) const {
    for (const auto& scene : _scenes) {
        if (scene->Name() == name) return scene.get();
    }
    return nullptr;
}

std::vector<Scene*> SceneManager::LoadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& scene : _scenes)
        out.push_back(scene.get());
    return out;
}

void SceneManager::BuildPending() {
    if (_queue.empty()) return;
    AsyncOperation& op = *_queue.front();
    // A built scene that is held back stays at the front and stops further builds until
    // ActivatePending takes it.
    if (op._built) return;
    auto scene = std::make_unique<Scene>(_app, op._sceneName);
    const auto builder = _builders.find(op._sceneName);
    try {
        builder->second(*scene);
    } catch (const std::exception& e) {
        op._error = "Building scene '" + op._sceneName + "' failed: " + e.what();
    }
    // After a failure the half-built scene is not handed to the operation and dies with this call;
    // the next load moves to the front.
    if (!op._error.empty()) {
        Core::LogError(op._error);
        op._progress = 1.0;
        op._done = true;
        _queue.erase(_queue.begin());
        return;
    }
    op._built = std::move(scene);
    op._progress = kHeldProgress;
}

void SceneManager::ActivatePending() {
    if (_queue.empty()) return;
    // The copied pointer keeps the operation alive once it leaves the queue. It leaves before
    // Activate, so a listener that requests another load finds the queue without it.
    const std::shared_ptr<AsyncOperation> op = _queue.front();
    if (!op->_built || !op->_allowSceneActivation) return;
    _queue.erase(_queue.begin());
    Activate(*op);
}

void SceneManager::Activate(AsyncOperation& op) {
    if (op._mode == ELoadSceneMode::Single) {
        // Every loaded scene goes (the persistent one stays), newest first.
        while (!_scenes.empty()) {
            // Out of the list before its nodes are destroyed, so lookups made during the teardown
            // no longer find this scene.
            std::unique_ptr<Scene> old = std::move(_scenes.back());
            _scenes.pop_back();
            if (_active == old.get()) _active = nullptr;
            auto& roots = Lifecycle::Roots(*old);
            while (!roots.empty())
                Lifecycle::DestroyNow(*roots.back());
            Lifecycle::SetSceneLoaded(*old, false);
        }
    }
    _scenes.push_back(std::move(op._built));
    Scene& scene = *_scenes.back();
    // An additive scene becomes active only when none is: after single A, additive B leaves A
    // active.
    if (op._mode == ELoadSceneMode::Single || _active == nullptr) _active = &scene;
    Lifecycle::SetSceneLoaded(scene, true);
    for (Node* root : scene.Roots())
        Lifecycle::Refresh(*root);
    // Set before the signal, so listeners already see the operation as done.
    op._progress = 1.0;
    op._done = true;
    const Scene* loaded = &scene;
    SceneLoadedSignal().Emit(loaded, op._mode);
}

void SceneManager::UnloadAll() {
    // Built but never activated scenes go now, while the services their components know still exist.
    for (const auto& op : _queue)
        op->_built.reset();
    _queue.clear();
    while (!_scenes.empty()) {
        std::unique_ptr<Scene> old = std::move(_scenes.back());
        _scenes.pop_back();
        auto& roots = Lifecycle::Roots(*old);
        while (!roots.empty())
            Lifecycle::DestroyNow(*roots.back());
    }
    _active = nullptr;
    // Only the nodes go here; the scene object stays, so PersistentScene() still has something to
    // return.
    auto& roots = Lifecycle::Roots(*_persistent);
    while (!roots.empty())
        Lifecycle::DestroyNow(*roots.back());
}

} // namespace Engine
