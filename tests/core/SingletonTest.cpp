// The two singleton bases: plain managers, and scene components reached through a fake scene host.
#include "core/Singleton.h"

#include "core/Clock.h"
#include "core/SingletonMono.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class Manager : public Core::Singleton<Manager> {
public:
    // Atomic, so that constructors running at the same time on several threads would each be
    // counted.
    static inline std::atomic<int> constructed{0};

protected:
    Manager() { ++constructed; }
};

TEST(Singleton, ManyFirstAccessesAtOnceConstructOnce) {
    std::vector<std::thread> threads;
    std::vector<Manager*> seen(16, nullptr);
    std::atomic<bool> go{false};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // `i` is captured by value since the loop goes on changing it. Each thread writes its own
        // element, so the vector needs no lock, and it is read after the joins.
        threads.emplace_back([&, i] {
            // Holds each thread until `go` is set, so that the first calls to Instance fall close
            // together and not one after another as threads start.
            while (!go)
                std::this_thread::yield();
            seen[i] = &Manager::Instance();
        });
    }
    go = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(Manager::constructed, 1);
    for (Manager* manager : seen)
        EXPECT_EQ(manager, &Manager::Instance());
}

TEST(VirtualClock, TimeComesFromTheFrameCount) {
    Core::VirtualClock clock;
    clock.AdvanceFrames(59);
    clock.AdvanceFrame();
    // 59 + 1 frames make 60, and 60 / 60 is exactly 1.0, so the comparison needs no tolerance.
    // Below, 36,000,000 / 60 is 600,000.
    EXPECT_EQ(clock.Now(), 1.0);
    // A million frames of accumulated 1/60 would drift; the frame count cannot.
    clock.AdvanceFrames(36'000'000 - 60);
    EXPECT_EQ(clock.Now(), 600'000.0);
}

} // namespace

// A stand-in for the engine's scene: components on named objects, found by type.
namespace fakehost {

struct Component {
    // The virtual destructor lets the scene delete components through this base and makes the type
    // polymorphic, which the dynamic_cast in the search needs.
    virtual ~Component() = default;
    std::string objectName;
};

struct Scene {
    std::vector<std::unique_ptr<Component>> components;
    int objectsCreated = 0;
};

// One scene for the whole process, so whatever a test leaves in it would be seen by the next; the
// fixture's TearDown empties it.
inline Scene& TheScene() {
    static Scene scene;
    return scene;
}

// The tag carries just the type to look for. Matches come back in the order they were added, as
// pointers the scene still owns.
template <typename T> std::vector<T*> FindSingletonMonoComponents(Core::SingletonMonoTag<T>) {
    std::vector<T*> found;
    for (auto& component : TheScene().components) {
        if (auto* typed = dynamic_cast<T*>(component.get())) found.push_back(typed);
    }
    return found;
}

// Counts a new object only when no component has this name yet; otherwise the component joins the
// existing object. The raw pointer is taken before ownership moves into the scene.
template <typename T> T* AddSingletonMonoComponent(Core::SingletonMonoTag<T>, const std::string& objectName) {
    bool exists = false;
    for (auto& component : TheScene().components)
        exists = exists || component->objectName == objectName;
    if (!exists) ++TheScene().objectsCreated;
    auto made = std::make_unique<T>();
    made->objectName = objectName;
    T* raw = made.get();
    TheScene().components.push_back(std::move(made));
    return raw;
}

} // namespace fakehost

namespace fbtest::scene {

class Controller : public fakehost::Component, public Core::SingletonMono<Controller> {};

} // namespace fbtest::scene

namespace {

using fbtest::scene::Controller;

class SceneSingleton : public ::testing::Test {
protected:
    void SetUp() override {
        // Setting a sink hands back the one before it, kept for TearDown. The lambda captures the
        // fixture, so it must be replaced before the fixture is destroyed. Lines are copied into
        // strings, as a view doesn't own its text.
        previousSink = Core::SetErrorLogSink([this](std::string_view line) { logged.emplace_back(line); });
    }
    void TearDown() override {
        fakehost::TheScene().components.clear();
        fakehost::TheScene().objectsCreated = 0;
        // The flag belongs to the class and not to a test: left true, it would make later requests
        // return null.
        Controller::SetAppIsClosing(false);
        Core::SetErrorLogSink(std::move(previousSink));
    }
    Core::LogSink previousSink;
    std::vector<std::string> logged;
};

TEST_F(SceneSingleton, CreatesItsObjectNamedAfterTheFullClassNameOnce) {
    Controller* first = Controller::Instatnce();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName, "fbtest::scene::Controller");
    EXPECT_EQ(Controller::Instatnce(), first);
    EXPECT_EQ(fakehost::TheScene().components.size(), 1u);
    EXPECT_EQ(fakehost::TheScene().objectsCreated, 1);
    EXPECT_TRUE(logged.empty());

    // Once destroyed it is forgotten, and the next request makes another.
    fakehost::TheScene().components.clear();
    // The earlier component is already deleted here, so a pointer remembered from the first
    // request would dangle.
    Controller* second = Controller::Instatnce();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(fakehost::TheScene().components.size(), 1u);
}

TEST_F(SceneSingleton, ADuplicateIsLoggedAndTheFirstFoundIsUsed) {
    for (int i = 0; i < 2; ++i)
        fakehost::TheScene().components.push_back(std::make_unique<Controller>());
    EXPECT_EQ(Controller::Instatnce(), fakehost::TheScene().components.front().get());
    // The message has the short class name, whereas a created object is named with its namespaces.
    // The components were put in directly, so no object is counted as created.
    EXPECT_EQ(logged, (std::vector<std::string>{"There is more than one Controller in the scene."}));
    EXPECT_EQ(fakehost::TheScene().objectsCreated, 0);
}

TEST_F(SceneSingleton, NoneWhileTheApplicationIsQuitting) {
    Controller::SetAppIsClosing(true);
    EXPECT_EQ(Controller::Instatnce(), nullptr);
    // The null result also leaves the scene untouched: nothing is made during shutdown.
    EXPECT_TRUE(fakehost::TheScene().components.empty());
}

} // namespace
