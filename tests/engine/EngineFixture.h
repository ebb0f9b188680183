// A virtual-clock application with a scene built from a lambda, for the engine tests.
#pragma once

#include "engine/loop/Application.h"
#include "engine/object/Scene.h"
#include "engine/scene/SceneManager.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace EngineTest {

class EngineFixture : public ::testing::Test {
protected:
    EngineFixture() : app(nullptr, Engine::ApplicationOptions{.virtualClock = true}) {}

    // Registers `build` as scene `name`, loads it as the single scene and returns it once activated.
    Engine::Scene& LoadScene(const std::string& name, std::function<void(Engine::Scene&)> build,
                             Engine::ELoadSceneMode mode = Engine::ELoadSceneMode::Single) {
        app.Scenes().Register(name, std::move(build));
        auto op = app.Scenes().LoadSceneAsync(name, mode);
        EXPECT_TRUE(app.RunUntil([&] { return op->IsDone(); }, 10));
        return *app.Scenes().GetSceneByName(name);
    }

    // A node in a loaded scene, so components added to it go live at once.
    Engine::Node& LiveNode(const std::string& name = "Node",
                           Engine::ETransformKind kind = Engine::ETransformKind::Point) {
        if (app.Scenes().ActiveScene() == nullptr) LoadScene("Main", [](Engine::Scene&) {});
        return app.CreateNode(name, kind);
    }

    // Declared before the application so that components logging on their destruction find it alive.
    std::vector<std::string> log;
    Engine::Application app;
};

// Records lifecycle calls as "Name:Hook" lines into a shared log.
class Recorder : public Engine::Component {
public:
    Recorder(std::string name, std::vector<std::string>& log) : _name(std::move(name)), _log(log) {}

protected:
    void Awake() override { Add("Awake"); }
    void OnEnable() override { Add("OnEnable"); }
    void Start() override { Add("Start"); }
    void Update() override { Add("Update"); }
    void OnDisable() override { Add("OnDisable"); }
    void OnDestroy() override { Add("OnDestroy"); }

private:
    void Add(const char* hook) { _log.push_back(_name + ":" + hook); }
    std::string _name;
    std::vector<std::string>& _log;
};

} // namespace EngineTest
