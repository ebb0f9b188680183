// Routines, tweens and scene loads on the virtual clock: each ends on the frame it should.
#include "EngineFixture.h"
#include "engine/anim/Tween.h"
#include "engine/ui/Slider.h"

namespace EngineTest {
namespace {

using Engine::Node;

// The result is written through a pointer when the wait ends, so the target must live until the
// routine has finished.
Core::Routine WaitSeconds(double seconds, std::uint64_t* doneFrame) {
    co_await Core::Seconds(seconds);
    *doneFrame = Engine::Time::FrameCount();
}

// Each wait costs one frame, so the count is written on the frame that many after the start; with
// 0 it would be written without waiting.
Core::Routine WaitFrames(int frames, std::uint64_t* doneFrame) {
    for (int i = 0; i < frames; ++i)
        co_await Core::NextFrame();
    *doneFrame = Engine::Time::FrameCount();
}

TEST_F(EngineFixture, RoutinesEndOnTheirFrame) {
    struct Case {
        const char* name;
        std::function<Core::Routine(std::uint64_t*)> make;
        std::uint64_t frames;
    };
    // The virtual clock moves 1/60 second a frame, hence 30 frames for half a second and 60 for
    // one. Zero seconds gives 1, as the wait still suspends until the next frame.
    const std::vector<Case> cases = {
        {"one frame", [](std::uint64_t* f) { return WaitFrames(1, f); }, 1},
        {"three frames", [](std::uint64_t* f) { return WaitFrames(3, f); }, 3},
        {"half a second", [](std::uint64_t* f) { return WaitSeconds(0.5, f); }, 30},
        {"one second", [](std::uint64_t* f) { return WaitSeconds(1.0, f); }, 60},
        {"zero seconds still waits a frame", [](std::uint64_t* f) { return WaitSeconds(0.0, f); }, 1},
    };
    auto& owner = LiveNode().AddComponent<Engine::Component>();
    app.RunFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint64_t done = 0;
        const std::uint64_t start = app.FrameCount();
        owner.StartRoutine(c.make(&done));
        // Two spare frames let a late routine report its wrong frame instead of leaving 0, and let
        // it finish before the local it writes to goes out of scope.
        app.RunFrames(static_cast<int>(c.frames) + 2);
        EXPECT_EQ(done, start + c.frames);
    }
}

TEST_F(EngineFixture, TweensArriveOnTheirFrameAndCallBackOnce) {
    Node& node = LiveNode();
    auto& owner = node.AddComponent<Engine::Component>();
    node.SetWorldPosition({0, 0});
    app.RunFrame();
    const std::uint64_t start = app.FrameCount();
    // A list rather than a flag, so that it shows both the frame of arrival and any repeated
    // callback.
    std::vector<std::uint64_t> arrivals;
    owner.Tweens().MoveTo(node, {4, -2}, 1.0f, [&] { arrivals.push_back(app.FrameCount()); });
    app.RunFrames(30);
    const Engine::Vec2 halfway = node.WorldPosition();
    // A linear tween would be at exactly 2 after 30 of its 60 frames.
    EXPECT_GT(halfway.x, 2.0f) << "the default easing is fast at first";
    EXPECT_LT(halfway.x, 4.0f);
    // This makes 59 frames in all, one short of arrival.
    app.RunFrames(29);
    EXPECT_TRUE(arrivals.empty());
    app.RunFrame();
    EXPECT_EQ(arrivals, (std::vector<std::uint64_t>{start + 60}));
    // Exact comparison is meant: the last step must land on the target itself, not on a rounded
    // value close to it.
    EXPECT_EQ(node.WorldPosition(), (Engine::Vec2{4, -2}));
    app.RunFrames(5);
    EXPECT_EQ(arrivals.size(), 1u);
}

TEST_F(EngineFixture, SliderAnimationReachesItsEndExactly) {
    Node& node = LiveNode("Bar", Engine::ETransformKind::Rect);
    auto& slider = node.AddComponent<Engine::Slider>();
    std::vector<float> heard;
    auto listen = slider.OnValueChanged([&](const float& v) { heard.push_back(v); });
    app.RunFrame();
    bool reached = false;
    // The flag records whether the slider already holds its end value when the callback runs, so
    // it also checks that the value is set before the callback.
    slider.Tweens().SliderValue(slider, 1.0f, 1.0f, [&] { reached = slider.Value() == 1.0f; });
    // The 60 frames of the tween plus one to spare.
    EXPECT_TRUE(app.RunUntil([&] { return slider.Value() == 1.0f; }, 61));
    EXPECT_TRUE(reached);
    // The final value is among the 60 changes, and the sorted check that follows rules out any
    // step backwards.
    EXPECT_EQ(heard.size(), 60u) << "one change a frame";
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
}

TEST_F(EngineFixture, KilledTweenStopsWithOrWithoutItsEnd) {
    Node& node = LiveNode();
    auto& owner = node.AddComponent<Engine::Component>();
    int completions = 0;
    const auto a = owner.Tweens().MoveTo(node, {10, 0}, 1.0f, [&] { ++completions; });
    app.RunFrames(10);
    owner.Tweens().Kill(a);
    const Engine::Vec2 stopped = node.WorldPosition();
    // With the 10 frames already run this passes the tween's full 60, so a tween that was still
    // alive would have moved the node and called back.
    app.RunFrames(60);
    EXPECT_EQ(node.WorldPosition(), stopped);
    EXPECT_EQ(completions, 0);
    const auto b = owner.Tweens().MoveTo(node, {-3, 0}, 1.0f, [&] { ++completions; });
    // With true the tween jumps to its end and calls back inside Kill, so no frame is run before
    // the checks.
    owner.Tweens().Kill(b, true);
    EXPECT_EQ(node.WorldPosition(), (Engine::Vec2{-3, 0}));
    EXPECT_EQ(completions, 1);
}

TEST_F(EngineFixture, HeldActivationReportsProgressUntilAllowed) {
    std::vector<std::string> loaded;
    // The suffix records the mode, "+" for additive and "=" for single, so one list checks both
    // order and mode.
    auto notice = app.Scenes().OnSceneLoaded([&](const Engine::Scene& s, Engine::ELoadSceneMode mode) {
        loaded.push_back(s.Name() + (mode == Engine::ELoadSceneMode::Additive ? "+" : "="));
    });
    LoadScene("SceneStart", [](Engine::Scene& s) { s.CreateRoot("Start"); });
    app.Scenes().Register("SceneLoading", [](Engine::Scene& s) { s.CreateRoot("Loading"); });
    app.Scenes().Register("SceneMain", [](Engine::Scene& s) { s.CreateRoot("Main"); });

    auto loading = app.Scenes().LoadSceneAsync("SceneLoading", Engine::ELoadSceneMode::Additive);
    // Held back before any frame runs, otherwise the scene would activate as soon as it was ready.
    loading->SetAllowSceneActivation(false);
    auto main = app.Scenes().LoadSceneAsync("SceneMain", Engine::ELoadSceneMode::Single);
    EXPECT_EQ(loading->Progress(), 0.0f);
    app.RunFrames(20);
    EXPECT_FLOAT_EQ(loading->Progress(), 0.9f);
    // The loading scene's own checks: still held below 0.89 is false, at least 0.9 is true.
    EXPECT_FALSE(loading->Progress() < 0.89);
    // Widened to double, 0.9f is about 0.89999998, which is below the literal 0.9. A float
    // progress of exactly 0.9f would fail here and still pass the next line.
    EXPECT_TRUE(loading->Progress() >= 0.9);
    EXPECT_TRUE(loading->Progress() >= 0.9f);
    EXPECT_FALSE(loading->IsDone());
    EXPECT_EQ(app.Scenes().GetSceneByName("SceneLoading"), nullptr);
    EXPECT_EQ(main->Progress(), 0.0f) << "a held load blocks the ones after it";

    loading->SetAllowSceneActivation(true);
    app.RunFrame();
    EXPECT_TRUE(loading->IsDone());
    EXPECT_EQ(loading->Progress(), 1.0f);
    // The additive scene joins SceneStart, and SceneMain, queued behind it, has not been activated
    // yet.
    EXPECT_EQ(app.Scenes().LoadedScenes().size(), 2u);
    // With the hold gone the queued load goes ahead. Being a single load, it removes both earlier
    // scenes along with their nodes.
    EXPECT_TRUE(app.RunUntil([&] { return main->IsDone(); }, 3));
    EXPECT_EQ(loaded, (std::vector<std::string>{"SceneStart=", "SceneLoading+", "SceneMain="}));
    ASSERT_EQ(app.Scenes().LoadedScenes().size(), 1u);
    EXPECT_EQ(app.Scenes().ActiveScene()->Name(), "SceneMain");
    EXPECT_EQ(app.FindByName("Loading"), nullptr);
    EXPECT_EQ(app.FindByName("Start"), nullptr);

    // A name that was never registered still yields an operation, already done without a frame
    // being run and carrying an error text, so callers should check Error as well as IsDone.
    auto unknown = app.Scenes().LoadSceneAsync("Nowhere");
    EXPECT_TRUE(unknown->IsDone());
    EXPECT_FALSE(unknown->Error().empty());
}

} // namespace
} // namespace EngineTest
