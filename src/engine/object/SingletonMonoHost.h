// What Core::SingletonMono<T> asks of the engine for scene components: the live components of a type,
// and a scene object (found or created by name) to add a new one to. Found by argument-dependent lookup
// for any T derived from Engine::Component.
#pragma once

#include "core/SingletonMono.h"
#include "engine/object/IRuntime.h"

#include <string>
#include <vector>

namespace Engine {

template <typename T> std::vector<T*> FindSingletonMonoComponents(Core::SingletonMonoTag<T>) {
    IRuntime* app = IRuntime::TryCurrent();
    if (app == nullptr) return {};
    std::vector<T*> live;
    for (T* c : app->FindComponentsOfType<T>()) {
        if (c->IsActiveAndEnabled()) live.push_back(c);
    }
    return live;
}

template <typename T> T* AddSingletonMonoComponent(Core::SingletonMonoTag<T>, const std::string& objectName) {
    IRuntime* app = IRuntime::TryCurrent();
    if (app == nullptr) return nullptr;
    Node* node = app->FindByName(objectName, EFind::IncludeInactive);
    if (node == nullptr) node = &app->CreateNode(objectName);
    return &node->template AddComponent<T>();
}

} // namespace Engine
