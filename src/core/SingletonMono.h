// Base of the scene-component singletons: the one live component T, found in the scene or created there
// on first use of Instatnce, and none once the application is quitting.
//
// The scene belongs to the engine, which supplies two functions for its component base; they are found by
// argument-dependent lookup on SingletonMonoTag<T> (so in T's namespace or that of one of its bases):
//   std::vector<T*> FindSingletonMonoComponents(Core::SingletonMonoTag<T>);
//       every live component of type T, in the engine's find order;
//   T* AddSingletonMonoComponent(Core::SingletonMonoTag<T>, const std::string& objectName);
//       the scene object with that name (created when there is none) with a new T component added to it.
#pragma once

#include "core/Log.h"
#include "core/TypeName.h"

#include <algorithm>
#include <atomic>
#include <concepts>
#include <mutex>
#include <string>
#include <vector>

namespace Core {

template <typename T> struct SingletonMonoTag {};

template <typename T>
concept SingletonMonoHosted = requires(SingletonMonoTag<T> tag, const std::string& name) {
    { FindSingletonMonoComponents(tag) } -> std::convertible_to<std::vector<T*>>;
    { AddSingletonMonoComponent(tag, name) } -> std::convertible_to<T*>;
};

// The application-is-closing state, one for the process: the loop sets it when it starts quitting (and
// clears it when a new application starts), so no scene singleton is made during teardown.
class SingletonMonoState {
public:
    static void SetAppIsClosing(bool closing) { appIsClosing = closing; }
    static bool AppIsClosing() { return appIsClosing; }

protected:
    static inline std::atomic<bool> appIsClosing{false};
};

template <typename T> class SingletonMono : public SingletonMonoState {
public:
    SingletonMono(const SingletonMono&) = delete;
    SingletonMono& operator=(const SingletonMono&) = delete;

    static T* Instatnce() {
        static_assert(SingletonMonoHosted<T>, "the engine provides FindSingletonMonoComponents and "
                                              "AddSingletonMonoComponent for scene components");
        if (appIsClosing) return nullptr;
        // Recursive: T's construction may ask for the instance again.
        const std::lock_guard lock(_syncobj);
        if (_instance == nullptr) {
            std::vector<T*> found = FindSingletonMonoComponents(SingletonMonoTag<T>{});
            std::erase(found, nullptr);
            if (!found.empty()) {
                Adopt(found.front());
                if (found.size() > 1) LogError("There is more than one " + ClassName() + " in the scene.");
            } else if (!_creating) {
                // A request made while the component is being added does not add a second one.
                struct CreatingScope {
                    CreatingScope() { _creating = true; }
                    ~CreatingScope() { _creating = false; }
                } creating;
                Adopt(AddSingletonMonoComponent(SingletonMonoTag<T>{}, FullName()));
            }
        }
        return _instance;
    }

    static std::string ClassName() { return ShortTypeName(typeid(T)); }
    // The name of the scene object a created instance lives on, namespaces included.
    static std::string FullName() { return FullTypeName(typeid(T)); }

protected:
    SingletonMono() = default;
    // A destroyed component is forgotten, so the next request finds or creates another.
    ~SingletonMono() {
        const std::lock_guard lock(_syncobj);
        if (_instanceBase == this) {
            _instance = nullptr;
            _instanceBase = nullptr;
        }
    }

private:
    static void Adopt(T* component) {
        _instance = component;
        _instanceBase = component;
    }

    static inline std::recursive_mutex _syncobj;
    static inline T* _instance = nullptr;
    // The base part of _instance, compared in the destructor when T's part is already gone.
    static inline const SingletonMono* _instanceBase = nullptr;
    static inline bool _creating = false;
};

} // namespace Core
