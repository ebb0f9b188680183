// Object model and loop: lifecycle order, ownership of routines/tweens/subscriptions, finds, paths.
#include "EngineFixture.h"
#include "core/Signal.h"
#include "core/SingletonMono.h"
#include "engine/anim/Tween.h"
#include "engine/object/SingletonMonoHost.h"

namespace EngineTest {
namespace {

using Engine::EFind;
using Engine::Node;
using Log = std::vector<std::string>;

// Hooks are compared as one exact list, so a missing, repeated or misplaced call fails the test.
// Adding a component to a live node runs Awake and OnEnable inside AddComponent, while Start waits
// for the next frame and comes just before the first Update.
TEST_F(EngineFixture, LifecycleRunsInOrderForALiveNode) {
    Node& node = LiveNode();
    node.AddComponent<Recorder>("A", log);
    EXPECT_EQ(log, (Log{"A:Awake", "A:OnEnable"}));
    app.RunFrame();
    app.RunFrame();
    EXPECT_EQ(log, (Log{"A:Awake", "A:OnEnable", "A:Start", "A:Update", "A:Update"}));

    // The log is emptied before each stage, so the next expectation covers that stage alone.
    log.clear();
    node.SetActive(false);
    // This frame runs while the node is inactive and must add no Update. Reactivation then gives
    // OnEnable alone, since Awake and Start are not repeated.
    app.RunFrame();
    node.SetActive(true);
    EXPECT_EQ(log, (Log{"A:OnDisable", "A:OnEnable"}));

    log.clear();
    node.Destroy();
    EXPECT_TRUE(log.empty()); // destruction waits for the end of the frame
    app.RunFrame();
    // The frame that carries out the destruction still updates the node first, so Update comes
    // before OnDisable and OnDestroy.
    EXPECT_EQ(log, (Log{"A:Update", "A:OnDisable", "A:OnDestroy"}));
    EXPECT_EQ(app.FindByName("Node"), nullptr);
}

TEST_F(EngineFixture, SceneComponentsWakeAtActivationBeforeTheLoadedNotice) {
    // The notice writes to the same log as the hooks, which lets a single comparison fix its place
    // between OnEnable and Start.
    auto notice = app.Scenes().OnSceneLoaded(
        [&](const Engine::Scene& scene, Engine::ELoadSceneMode) { log.push_back("loaded:" + scene.Name()); });
    // The callback logs "built" last. As it is the only line after the first frame, AddComponent
    // on a scene still being built does not call Awake, unlike on a node from LiveNode.
    app.Scenes().Register("S", [&](Engine::Scene& scene) {
        Node& root = scene.CreateRoot("Root");
        root.AddComponent<Recorder>("R", log);
        Node& hidden = root.CreateChild("Hidden");
        // Deactivated before its component is added, so H must leave no line at all, not even
        // Awake, when the scene activates.
        hidden.SetActive(false);
        hidden.AddComponent<Recorder>("H", log);
        log.push_back("built");
    });
    auto op = app.Scenes().LoadSceneAsync("S");
    app.RunFrame(); // built at the end of this frame
    EXPECT_EQ(log, (Log{"built"}));
    app.RunFrame(); // activated at the start of this one
    EXPECT_EQ(log, (Log{"built", "R:Awake", "R:OnEnable", "loaded:S", "R:Start", "R:Update"}));
    EXPECT_TRUE(op->IsDone());
}

TEST_F(EngineFixture, ComponentOwnsItsRoutinesTweensAndSubscriptions) {
    Node& node = LiveNode();
    auto& owner = node.AddComponent<Engine::Component>();
    Core::Signal<int> signal;
    owner.Subscriptions() += signal.Connect([](const int&) {});
    bool tweenDone = false;
    // One second is 60 frames on the virtual clock, so this tween is still under way when the node
    // is destroyed a few frames later.
    owner.Tweens().Value(
        0.0f, 1.0f, 1.0f, [](float) {}, [&] { tweenDone = true; });
    int ticks = 0;
    // The counter comes in as a parameter, not a capture: a coroutine copies its parameters into
    // its own frame, whereas captures stay in the lambda object, which would have to outlive every
    // resume.
    auto routine = [](int* counter) -> Core::Routine {
        for (;;) {
            ++*counter;
            co_await Core::NextFrame();
        }
    };
    const Core::RoutineId id = owner.StartRoutine(routine(&ticks));
    app.RunFrames(3);
    // StartRoutine runs the body up to its first wait, giving 1, and each of the three frames
    // resumes it once: 1 + 3 = 4.
    EXPECT_EQ(ticks, 4);

    // Disabling the component keeps its routines; deactivating the node stops them.
    owner.SetEnabled(false);
    app.RunFrame();
    EXPECT_EQ(ticks, 5);
    node.SetActive(false);
    app.RunFrame();
    EXPECT_EQ(ticks, 5);
    // The routine is gone, not paused: its id is no longer running once the node has been
    // deactivated.
    EXPECT_FALSE(owner.IsRoutineRunning(id));
    EXPECT_FALSE(owner.StartRoutine(routine(&ticks))) << "no routine starts on an inactive node";

    node.Destroy();
    app.RunFrame();
    // Destroying the component drops the connection it held, with no explicit disconnect in the
    // test.
    EXPECT_EQ(signal.Count(), 0u);
    // 70 frames exceed the tween's 60, so a tween that had outlived its owner would have set
    // tweenDone by now.
    app.RunFrames(70);
    EXPECT_FALSE(tweenDone);
    EXPECT_EQ(app.Tweens().ActiveCount(), 0u);
}

TEST_F(EngineFixture, FindsFollowHierarchyOrderAndTheInactiveFlag) {
    LoadScene("SceneMain", [](Engine::Scene& scene) {
        Node& main = scene.CreateRoot("Main");
        Node& tabs = main.CreateChild("Tabs");
        Node& shop = tabs.CreateChild("Shop");
        shop.SetTag("Tab");
        shop.SetActive(false);
        shop.AddComponent<Engine::Component>();
        Node& stage = tabs.CreateChild("Stage");
        stage.SetTag("Tab");
        stage.AddComponent<Engine::Component>();
        scene.CreateRoot("Shop"); // same name, later in the hierarchy
    });
    // A path lookup reaches the inactive Shop without any flag, and the path may begin with the
    // scene name or, as with Stage below, with a root node.
    Node* inactiveShop = app.FindByPath("SceneMain/Main/Tabs/Shop");
    ASSERT_NE(inactiveShop, nullptr);
    EXPECT_FALSE(inactiveShop->ActiveSelf());
    EXPECT_EQ(app.FindByPath("Main/Tabs/Stage"), app.FindByName("Stage"));
    EXPECT_EQ(app.FindByPath("SceneMain/Main/Nope"), nullptr);
    EXPECT_EQ(inactiveShop->Path(), "SceneMain/Main/Tabs/Shop");

    struct Case {
        EFind find;
        std::string firstShop;
        std::size_t tagged;
        std::size_t components;
    };
    // The Shop under Tabs is inactive, so ActiveOnly passes over it to the root Shop and counts
    // just Stage: 1 tag, 1 component. IncludeInactive meets the nested Shop first, because the
    // children of Main come before the next root, and counts both: 2 and 2.
    for (const Case& c : {Case{EFind::ActiveOnly, "SceneMain/Shop", 1, 1},
                          Case{EFind::IncludeInactive, "SceneMain/Main/Tabs/Shop", 2, 2}}) {
        SCOPED_TRACE(static_cast<int>(c.find));
        EXPECT_EQ(app.FindByName("Shop", c.find)->Path(), c.firstShop);
        EXPECT_EQ(app.FindAllWithTag("Tab", c.find).size(), c.tagged);
        EXPECT_EQ(app.FindComponentsOfType<Engine::Component>(c.find).size(), c.components);
    }
    const auto inOrder = app.FindComponentsOfType<Engine::Component>(EFind::IncludeInactive);
    EXPECT_EQ(&inOrder[0]->GetNode(), inactiveShop);
    // With no flag given, the search skips the inactive Shop, although it has the same tag and
    // comes earlier.
    EXPECT_EQ(app.FindWithTag("Tab"), app.FindByName("Stage"));
}

TEST_F(EngineFixture, SingleLoadReplacesScenesButNotSurvivors) {
    LoadScene("First", [&](Engine::Scene& scene) {
        scene.CreateRoot("Keep").AddComponent<Recorder>("Keep", log);
        scene.CreateRoot("Drop").AddComponent<Recorder>("Drop", log);
    });
    // This must come before the second load, since a single load destroys whatever still belongs
    // to the old scene.
    app.FindByName("Keep")->DontDestroyOnLoad();
    log.clear();
    LoadScene("Second", [](Engine::Scene&) {});
    // The first frame updates both nodes and builds the new scene at its end; the second removes
    // Drop at activation and then updates Keep. Keep was created first but now updates after Drop,
    // because it has left the scene.
    EXPECT_EQ(log, (Log{"Drop:Update", "Keep:Update", "Drop:OnDisable", "Drop:OnDestroy", "Keep:Update"}));
    EXPECT_NE(app.FindByName("Keep"), nullptr);
    // The survivor's home is not counted among the loaded scenes.
    EXPECT_EQ(app.Scenes().LoadedScenes().size(), 1u);
}

TEST_F(EngineFixture, RectOffsetsAndAnchorsPlaceTheRectangle) {
    Node& parent = LiveNode("Parent", Engine::ETransformKind::Rect);
    parent.Place({0, 0}, {0, 0}, {400, 200}, {0, 0});
    Node& child = parent.CreateChild("Child");
    // Offsets are measured from the parent's corners: the width is 400 - 10 - 30 = 360 and the
    // height 200 - 20 - 40 = 140.
    child.Stretch({10, 20}, {-30, -40});
    EXPECT_EQ(child.RectSize(), (Engine::Vec2{360, 140}));
    EXPECT_EQ(child.WorldRect(), (Engine::Rect{10, 20, 360, 140}));
    EXPECT_EQ(child.OffsetMin(), (Engine::Vec2{10, 20}));
    EXPECT_EQ(child.OffsetMax(), (Engine::Vec2{-30, -40}));
    // Moving the lower corner leaves OffsetMax alone, so the rectangle grows to 400 - 30 = 370 by
    // 200 - 40 = 160.
    child.SetOffsetMin({0, 0});
    EXPECT_EQ(child.WorldRect(), (Engine::Rect{0, 0, 370, 160}));
}

} // namespace
} // namespace EngineTest

namespace QuitTest {

// A scene singleton, and a component that asks for it while it is being destroyed.
class Director final : public Engine::Component, public Core::SingletonMono<Director> {
public:
    Director() { ++made; }
    // Static, so the count carries on across applications and a second director made during
    // teardown would show up in it.
    static inline int made = 0;
};

class Asker final : public Engine::Component {
public:
    explicit Asker(Director** seen) : _seen(seen) {}

protected:
    void OnDestroy() override { *_seen = Director::Instatnce(); }

private:
    Director** _seen;
};

TEST(SceneSingletonQuit, NoneIsMadeOnceTheApplicationQuits) {
    // Declared outside the block because Asker writes through this address from OnDestroy, so it
    // has to outlive the application.
    Director* seenInTeardown = nullptr;
    {
        Engine::Application app(nullptr, Engine::ApplicationOptions{.virtualClock = true});
        app.Scenes().Register("Main", [&](Engine::Scene& scene) {
            scene.CreateRoot("Asker").AddComponent<Asker>(&seenInTeardown);
        });
        app.Scenes().LoadSceneAsync("Main");
        // The first frame builds the scene at its end and the second activates it.
        app.RunFrames(2);
        // The scene holds no Director, so this call creates one, which is why made is 1 on the
        // next line.
        ASSERT_NE(Director::Instatnce(), nullptr);
        EXPECT_EQ(Director::made, 1);
        app.Quit();
        // Run returns because Quit was called first. From here on the getter answers null instead
        // of creating a director.
        app.Run();
        EXPECT_EQ(Director::Instatnce(), nullptr) << "the application is closing";
    }
    EXPECT_EQ(seenInTeardown, nullptr);
    EXPECT_EQ(Director::made, 1) << "teardown made no second director";

    // A new application starts with the state cleared.
    Engine::Application next(nullptr, Engine::ApplicationOptions{.virtualClock = true});
    next.Scenes().Register("Main", [](Engine::Scene&) {});
    next.Scenes().LoadSceneAsync("Main");
    next.RunFrame();
    EXPECT_NE(Director::Instatnce(), nullptr);
}

} // namespace QuitTest
