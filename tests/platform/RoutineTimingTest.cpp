// Routine and tween timing as the game meets it: a wait begun anywhere in a frame (Start, Update, a
// button press, a backend reply, posted work, a scene activation) ends no sooner than the next frame,
// and time seen by routines and tweens is the sum of the capped frame times, so a stall ends nothing.
#include "engine/anim/Tween.h"
#include "engine/loop/Application.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ImageView.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/headless/TestDriver.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Engine {
namespace {

enum class EWaitKind { NextFrame, ZeroSeconds, Until };

// What one probe saw: the frame its routine began waiting in and the frame it went on.
struct Probe {
    std::uint64_t began = 0;
    std::uint64_t resumed = 0;
    bool condition = false;
};

Core::Routine Wait(EWaitKind kind, std::shared_ptr<Probe> probe) {
    probe->began = Time::FrameCount();
    switch (kind) {
    case EWaitKind::NextFrame:
        co_await Core::NextFrame();
        break;
    case EWaitKind::ZeroSeconds:
        co_await Core::Seconds(0.0);
        break;
    case EWaitKind::Until: {
        // The predicate is made apart from the co_await: GCC 12 destroys a capturing lambda's copies
        // twice when both share one expression.
        auto ready = [probe] { return probe->condition; };
        co_await Core::Until(ready);
        break;
    }
    }
    probe->resumed = Time::FrameCount();
}

// Starts the probe's routine on `owner` and, for Until, satisfies the condition in the same frame.
void StartProbe(Component& owner, EWaitKind kind, const std::shared_ptr<Probe>& probe) {
    owner.StartRoutine(Wait(kind, probe));
    probe->condition = true;
}

enum class EHook { Start, Update, SceneActivation };

class Starter final : public Component {
public:
    Starter(EHook hook, EWaitKind kind, std::shared_ptr<Probe> probe)
        : _hook(hook), _kind(kind), _probe(std::move(probe)) {}

protected:
    void OnEnable() override {
        if (_hook == EHook::SceneActivation) StartProbe(*this, _kind, _probe);
    }
    void Start() override {
        if (_hook == EHook::Start) StartProbe(*this, _kind, _probe);
    }
    void Update() override {
        if (_hook == EHook::Update && !_started) {
            _started = true;
            StartProbe(*this, _kind, _probe);
        }
    }

private:
    EHook _hook;
    EWaitKind _kind;
    std::shared_ptr<Probe> _probe;
    bool _started = false;
};

enum class EPlace { Start, Update, ButtonPress, BackendReply, PostedWork, SceneActivation };

struct TimingCase {
    const char* name;
    EPlace place;
};

class RoutineTimingTest : public testing::Test {
protected:
    RoutineTimingTest() : app(&platform, ApplicationOptions{.virtualClock = true}), driver(app, platform) {}

    // Loads a scene with a button and a host component, both ready before the probe starts.
    Component& LoadHost(EHook hook, EWaitKind kind, const std::shared_ptr<Probe>& probe, bool withStarter) {
        app.Scenes().Register("Timing", [=, this](Scene& scene) {
            Node& root = scene.CreateRoot("Canvas", ETransformKind::Rect);
            root.AddComponent<Canvas>();
            Node& button = root.CreateChild("Go");
            button.Place({0.5f, 0.5f}, {300, 200}, {0, 0});
            button.AddComponent<ImageView>();
            _click = button.AddComponent<Button>().OnClick([=, this] { StartProbe(*host, kind, probe); });
            host = &root.AddComponent<Component>();
            if (withStarter) root.AddComponent<Starter>(hook, kind, probe);
        });
        auto op = app.Scenes().LoadSceneAsync("Timing");
        EXPECT_TRUE(app.RunUntil([&] { return op->IsDone(); }, 10));
        return *host;
    }

    HeadlessPlatform platform;
    Application app;
    TestDriver driver;
    Component* host = nullptr;
    Core::Subscription _click;
};

TEST_F(RoutineTimingTest, AWaitNeverEndsInTheFrameItBegan) {
    const TimingCase places[] = {
        {.name = "Start", .place = EPlace::Start},
        {.name = "Update", .place = EPlace::Update},
        {.name = "button press", .place = EPlace::ButtonPress},
        {.name = "backend reply", .place = EPlace::BackendReply},
        {.name = "posted work", .place = EPlace::PostedWork},
        {.name = "scene activation", .place = EPlace::SceneActivation},
    };
    const EWaitKind kinds[] = {EWaitKind::NextFrame, EWaitKind::ZeroSeconds, EWaitKind::Until};
    const char* kindNames[] = {"NextFrame", "Seconds(0)", "Until"};
    for (const TimingCase& c : places) {
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(std::string(c.name) + " / " + kindNames[k]);
            auto probe = std::make_shared<Probe>();
            const EWaitKind kind = kinds[k];
            const bool viaStarter =
                c.place == EPlace::Start || c.place == EPlace::Update || c.place == EPlace::SceneActivation;
            const EHook hook = c.place == EPlace::Start    ? EHook::Start
                               : c.place == EPlace::Update ? EHook::Update
                                                           : EHook::SceneActivation;
            Component& owner = LoadHost(hook, kind, probe, viaStarter);
            switch (c.place) {
            case EPlace::ButtonPress:
                ASSERT_TRUE(driver.Tap("Timing/Canvas/Go")) << driver.LastError();
                break;
            case EPlace::BackendReply: {
                // A worker thread posts the reply; the loop runs it at the start of the next frame.
                std::thread worker([&] {
                    app.Dispatcher().Post([&owner, kind, probe] { StartProbe(owner, kind, probe); });
                });
                worker.join();
                break;
            }
            case EPlace::PostedWork:
                app.Dispatcher().Post([&owner, kind, probe] { StartProbe(owner, kind, probe); });
                break;
            default:
                break;
            }
            app.RunUntil([&] { return probe->began != 0; }, 5);
            ASSERT_NE(probe->began, 0u) << "the routine never started";
            app.RunFrames(3);
            EXPECT_EQ(probe->resumed, probe->began + 1);
        }
    }
}

TEST(RoutineClockTest, RoutinesAndTweensFollowCappedFrameTimeThroughAStall) {
    Core::ManualClock wall;
    Application app(nullptr, ApplicationOptions{.clock = &wall});
    app.Scenes().Register("Main", [](Scene&) {});
    app.Scenes().LoadSceneAsync("Main");
    auto step = [&](double seconds) {
        wall.Set(wall.Now() + seconds);
        app.RunFrame();
    };
    step(1.0 / 60.0);
    step(1.0 / 60.0);
    Node& node = app.CreateNode("Mover");
    auto& owner = node.AddComponent<Component>();
    bool waited = false;
    owner.StartRoutine([](bool* done) -> Core::Routine {
        co_await Core::Seconds(1.0);
        *done = true;
    }(&waited));
    bool arrived = false;
    owner.Tweens().MoveTo(node, {10, 0}, 1.0f, [&] { arrived = true; });

    // Five seconds in the background count as one capped frame of 0.25 s.
    step(5.0);
    EXPECT_FLOAT_EQ(app.DeltaTime(), 0.25f);
    EXPECT_FALSE(waited);
    EXPECT_FALSE(arrived);
    EXPECT_LT(node.WorldPosition().x, 10.0f);

    // Then 0.7 s of ordinary frames: 0.95 s in all, not yet a second.
    for (int i = 0; i < 42; ++i)
        step(1.0 / 60.0);
    EXPECT_FALSE(waited);
    EXPECT_FALSE(arrived);
    for (int i = 0; i < 4; ++i)
        step(1.0 / 60.0);
    EXPECT_TRUE(waited);
    EXPECT_TRUE(arrived);
    EXPECT_EQ(node.WorldPosition(), (Vec2{10, 0}));
}

// A platform whose limiter waits between frames, as a window's does; during each wait a worker thread
// posts what `postDuringWait` gives it.
class WaitingPlatform final : public IPlatform {
public:
    void PollEvents(std::vector<InputEvent>& out) override { _inner.PollEvents(out); }
    IRenderer& Renderer() override { return _inner.Renderer(); }
    void Present(int targetFrameRate) override {
        _inner.Present(targetFrameRate);
        std::thread worker;
        if (postDuringWait) worker = std::thread(postDuringWait);
        if (_idle) _idle(std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
        if (worker.joinable()) worker.join();
    }
    void SetIdleWait(IdleWait wait) override { _idle = std::move(wait); }
    std::string SystemLanguage() const override { return _inner.SystemLanguage(); }
    std::filesystem::path DataPath() const override { return _inner.DataPath(); }
    DeviceInfo Device() const override { return _inner.Device(); }
    bool OpenUrl(std::string_view url) override { return _inner.OpenUrl(url); }
    bool IsInternetReachable() const override { return _inner.IsInternetReachable(); }

    std::function<void()> postDuringWait;

private:
    HeadlessPlatform _inner;
    IdleWait _idle;
};

TEST(FrameWaitTest, WorkPostedWhileAFrameWaitsRunsBeforeTheNextFrameAndItsWaitsEndInThatFrame) {
    WaitingPlatform platform;
    Application app(&platform, ApplicationOptions{.virtualClock = true});
    app.Scenes().Register("Main", [](Scene&) {});
    app.Scenes().LoadSceneAsync("Main");
    app.RunFrames(2);
    auto& owner = app.CreateNode("Host").AddComponent<Component>();
    app.RunFrame();

    auto probe = std::make_shared<Probe>();
    std::uint64_t ranAfter = 0;
    platform.postDuringWait = [&] {
        app.Dispatcher().Post([&] {
            ranAfter = app.FrameCount();
            StartProbe(owner, EWaitKind::NextFrame, probe);
        });
    };
    app.RunFrame();
    platform.postDuringWait = nullptr;
    const std::uint64_t frame = app.FrameCount();
    // It ran before this call returned, so before any later frame began.
    EXPECT_EQ(ranAfter, frame);
    EXPECT_EQ(probe->began, frame);
    app.RunFrames(2);
    EXPECT_EQ(probe->resumed, frame + 1);
}

TEST(FrameWaitTest, FrameStepsRunOnceAFrameFromTheNextUntilDoneOrDropped) {
    WaitingPlatform platform;
    Application app(&platform, ApplicationOptions{.virtualClock = true});
    // Work keeps coming between frames: the steps must still run once a frame, at its start.
    platform.postDuringWait = [&] { app.Dispatcher().Post([] {}); };
    app.RunFrame();
    std::vector<std::uint64_t> finishing, dropped, failing;
    const std::uint64_t added = app.FrameCount();
    auto held = app.AtEachFrameStart([&] {
        finishing.push_back(Time::FrameCount());
        return finishing.size() == 3;
    });
    auto drop = app.AtEachFrameStart([&] {
        dropped.push_back(Time::FrameCount());
        return false;
    });
    auto fails = app.AtEachFrameStart([&]() -> bool {
        failing.push_back(Time::FrameCount());
        throw std::runtime_error("broken step");
    });
    app.RunFrame();
    drop.reset();
    app.RunFrames(5);
    EXPECT_EQ(finishing, (std::vector<std::uint64_t>{added + 1, added + 2, added + 3}));
    EXPECT_EQ(dropped, (std::vector<std::uint64_t>{added + 1}));
    EXPECT_EQ(failing, (std::vector<std::uint64_t>{added + 1}));
    EXPECT_EQ(app.ErrorCount(), 1u);
}

} // namespace
} // namespace Engine
