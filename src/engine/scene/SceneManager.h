// Scenes by name: C++ builder functions registered once, loaded asynchronously as the single scene or
// additively, with activation that can be held back. Loading and activation happen at frame boundaries.
#pragma once

#include "core/Signal.h"
#include "engine/object/Scene.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class ELoadSceneMode : std::uint8_t { Single, Additive };

// Builds a scene's nodes and components. Runs at the end of a frame; the scene goes live when activated.
using SceneBuilder = std::function<void(Scene& scene)>;

// The progress of one load. Progress is 0 until the scene is built, 0.9 while activation is held,
// and 1 with IsDone() once it is activated. It is a double holding exactly 0.9, so "at least 0.9" holds
// against a double or a float literal alike.
class AsyncOperation {
public:
    explicit AsyncOperation(std::string sceneName, ELoadSceneMode mode)
        : _sceneName(std::move(sceneName)), _mode(mode) {}

    double Progress() const { return _progress; }
    bool IsDone() const { return _done; }
    bool AllowSceneActivation() const { return _allowSceneActivation; }
    void SetAllowSceneActivation(bool allow) { _allowSceneActivation = allow; }
    const std::string& SceneName() const { return _sceneName; }
    ELoadSceneMode Mode() const { return _mode; }
    // Set (and the operation done) when the scene could not be loaded.
    const std::string& Error() const { return _error; }

private:
    friend class SceneManager;
    std::string _sceneName;
    ELoadSceneMode _mode;
    double _progress = 0.0;
    bool _done = false;
    bool _allowSceneActivation = true;
    std::string _error;
    std::unique_ptr<Scene> _built;
};

class SceneManager {
public:
    explicit SceneManager(IRuntime& app);
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // A later registration of the same name replaces the builder.
    void Register(std::string name, SceneBuilder builder);
    bool IsRegistered(std::string_view name) const;

    // Queues a load; loads run one at a time in request order, and one held back blocks those after it.
    // An unknown name gives an operation that is already done with Error() set.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                   ELoadSceneMode mode = ELoadSceneMode::Single);

    // The one scene-loaded notice: raised after a scene is activated (its components are awake and
    // enabled, not yet started), with the scene and how it was loaded. It is the process's, not one
    // application's, so listeners that outlive an application (the game document) hear every load.
    [[nodiscard]] static Core::Subscription
    OnSceneLoaded(std::function<void(const Scene&, ELoadSceneMode)> listener);

    // The scene new objects go to: the last scene loaded as single (or the first additive one).
    Scene* ActiveScene() const { return _active; }
    Scene* GetSceneByName(std::string_view name) const;
    // Loaded scenes in load order, without the one that survives loads.
    std::vector<Scene*> LoadedScenes() const;
    // The scene of nodes marked to survive scene loads; always loaded.
    Scene& PersistentScene() { return *_persistent; }

    // Loop steps: activations allowed by the last frame, then the builds of pending loads.
    void ActivatePending();
    void BuildPending();
    // Unloads every scene (the persistent one last) while the application shuts down.
    void UnloadAll();

    // Walks every loaded scene, then the persistent one, in hierarchy order.
    template <typename Fn> void WalkAll(EFind find, Fn&& fn) const {
        for (const auto& scene : _scenes) {
            if (!scene->Walk(find, fn)) return;
        }
        _persistent->Walk(find, fn);
    }

private:
    void Activate(AsyncOperation& op);

    IRuntime& _app;
    std::map<std::string, SceneBuilder, std::less<>> _builders;
    std::vector<std::unique_ptr<Scene>> _scenes;
    std::unique_ptr<Scene> _persistent;
    Scene* _active = nullptr;
    std::vector<std::shared_ptr<AsyncOperation>> _queue;
};

} // namespace Engine
