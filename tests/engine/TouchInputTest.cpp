// Touch input: any finger drives the pointer state the battle field reads, the mouse is one more
// pointer, and long presses and two-finger gestures are recognised.
#include "EngineFixture.h"
#include "engine/input/EventSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ImageView.h"

namespace EngineTest {
namespace {

using Engine::EInputType;
using Engine::EventSystem;
using Engine::InputEvent;
using Engine::Vec2;

class TouchFixture : public EngineFixture {
protected:
    TouchFixture() { LiveNode(); }
    // Screen points (y up), as the platform would send them.
    void Pointer(EInputType type, Vec2 screen, int id) {
        app.Events().Process(InputEvent::Pointer(type, Engine::Screen::ScreenToDevice(screen), id));
    }
    void ExpectAt(Vec2 screen) {
        EXPECT_NEAR(app.Events().PointerPosition().x, screen.x, 0.01f);
        EXPECT_NEAR(app.Events().PointerPosition().y, screen.y, 0.01f);
    }
};

TEST_F(TouchFixture, AnyFingerOrTheMouseDrivesThePointer) {
    EventSystem& events = app.Events();
    for (const int id : {0, 1, 7, 1234}) {
        SCOPED_TRACE(id);
        app.RunFrame();
        Pointer(EInputType::PointerDown, {100, 200}, id);
        EXPECT_TRUE(events.PointerHeld());
        EXPECT_TRUE(events.PointerPressedThisFrame());
        ExpectAt({100, 200});
        Pointer(EInputType::PointerMove, {150, 250}, id);
        ExpectAt({150, 250});
        Pointer(EInputType::PointerUp, {160, 260}, id);
        EXPECT_FALSE(events.PointerHeld());
        EXPECT_TRUE(events.PointerReleasedThisFrame());
        ExpectAt({160, 260});
    }

    // A second finger does not take the pointer; when the first lifts, the second carries on.
    app.RunFrame();
    Pointer(EInputType::PointerDown, {10, 10}, 1);
    Pointer(EInputType::PointerDown, {500, 500}, 2);
    ExpectAt({10, 10});
    EXPECT_EQ(events.PointersDown(), 2);
    Pointer(EInputType::PointerMove, {520, 520}, 2);
    ExpectAt({10, 10});
    Pointer(EInputType::PointerUp, {10, 10}, 1);
    EXPECT_TRUE(events.PointerHeld());
    EXPECT_FALSE(events.PointerReleasedThisFrame());
    ExpectAt({520, 520});
    Pointer(EInputType::PointerMove, {530, 530}, 2);
    ExpectAt({530, 530});
    // A cancelled touch releases too.
    Pointer(EInputType::PointerCancel, {530, 530}, 2);
    EXPECT_FALSE(events.PointerHeld());
    EXPECT_EQ(events.PointersDown(), 0);
    // The lift of a pointer never seen going down changes nothing.
    Pointer(EInputType::PointerDown, {1, 1}, 3);
    Pointer(EInputType::PointerUp, {1, 1}, 4);
    EXPECT_TRUE(events.PointerHeld());
    Pointer(EInputType::PointerUp, {1, 1}, 3);
}

TEST_F(TouchFixture, LongPressIsRaisedOnceForAPointerHeldStill) {
    std::vector<int> pressed;
    auto subscription =
        app.Events().OnLongPress([&](const EventSystem::LongPress& p) { pressed.push_back(p.pointerId); });
    // 0.5 s at 60 frames a second is 30 frames.
    Pointer(EInputType::PointerDown, {300, 300}, 1);
    app.RunFrames(20);
    EXPECT_TRUE(pressed.empty());
    app.RunFrames(15);
    EXPECT_EQ(pressed, std::vector<int>{1});
    app.RunFrames(60);
    EXPECT_EQ(pressed.size(), 1u);
    Pointer(EInputType::PointerUp, {300, 300}, 1);

    // Moving past the drag threshold makes it no long press, even back at the start.
    pressed.clear();
    Pointer(EInputType::PointerDown, {300, 300}, 2);
    Pointer(EInputType::PointerMove, {300, 300 + app.Events().DragThreshold() + 1}, 2);
    Pointer(EInputType::PointerMove, {300, 300}, 2);
    app.RunFrames(60);
    EXPECT_TRUE(pressed.empty());
    Pointer(EInputType::PointerUp, {300, 300}, 2);
    // Lifted before its time: none.
    Pointer(EInputType::PointerDown, {300, 300}, 0);
    app.RunFrames(10);
    Pointer(EInputType::PointerUp, {300, 300}, 0);
    app.RunFrames(60);
    EXPECT_TRUE(pressed.empty());
}

TEST_F(TouchFixture, TwoFingersPinchAndPan) {
    std::vector<EventSystem::TwoFingerGesture> seen;
    auto subscription =
        app.Events().OnTwoFingerGesture([&](const EventSystem::TwoFingerGesture& g) { seen.push_back(g); });
    Pointer(EInputType::PointerDown, {400, 1000}, 1);
    EXPECT_TRUE(seen.empty());
    Pointer(EInputType::PointerDown, {600, 1000}, 2);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].phase, EventSystem::EGesturePhase::Began);
    EXPECT_NEAR(seen[0].center.x, 500.0f, 0.01f);
    EXPECT_NEAR(seen[0].scale, 1.0f, 1e-4f);
    // Spread to twice the distance and move up by 100.
    Pointer(EInputType::PointerMove, {300, 1100}, 1);
    Pointer(EInputType::PointerMove, {700, 1100}, 2);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].phase, EventSystem::EGesturePhase::Changed);
    EXPECT_NEAR(seen[2].scale, 2.0f, 1e-4f);
    EXPECT_NEAR(seen[2].center.y, 1100.0f, 0.01f);
    EXPECT_NEAR(seen[2].startCenter.y, 1000.0f, 0.01f);
    // A third finger changes nothing; lifting one of the two ends it.
    Pointer(EInputType::PointerDown, {10, 10}, 3);
    EXPECT_EQ(seen.size(), 3u);
    Pointer(EInputType::PointerUp, {300, 1100}, 1);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[3].phase, EventSystem::EGesturePhase::Ended);
    // The fingers left down start nothing until another one goes down.
    Pointer(EInputType::PointerMove, {20, 10}, 3);
    EXPECT_EQ(seen.size(), 4u);
}

} // namespace
} // namespace EngineTest
