// Widgets and input: toggle-group rules, recycling-list binding, clicks and drags inside a list.
#include "EngineFixture.h"
#include "engine/input/EventSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/RecyclingView.h"
#include "engine/ui/Toggle.h"

namespace EngineTest {
namespace {

using Engine::EInputType;
using Engine::InputEvent;
using Engine::Node;
using Engine::Vec2;

// Gives each widget test an empty canvas to build under and a way to feed pointer events through
// the event system, so clicks and drags take the same route as real input.
class UiFixture : public EngineFixture {
protected:
    UiFixture() {
        LoadScene("UI", [this](Engine::Scene& scene) {
            canvas = &scene.CreateRoot("Canvas", Engine::ETransformKind::Rect);
            canvas->AddComponent<Engine::Canvas>();
        });
    }
    // Pointer events at screen points (y up), as the platform would send them.
    void Pointer(EInputType type, Vec2 screen) {
        app.Events().Process(InputEvent::Pointer(type, Engine::Screen::ScreenToDevice(screen)));
    }

    // Set while the scene loads and only borrowed here; the node belongs to the scene.
    Node* canvas = nullptr;
};

TEST_F(UiFixture, ToggleGroupKeepsExactlyOneOn) {
    // Toggle 0 is on at the start of every case. The states are listed in toggle order, the
    // notices in the order they were raised.
    struct Case {
        const char* name;
        bool allowSwitchOff;
        int toggle; // which toggle the action applies to
        bool value; // the value asked for
        std::vector<bool> expected;
        std::vector<std::string> notices;
    };
    const std::vector<Case> cases = {
        {"switching another on switches the first off",
         false,
         1,
         true,
         {false, true, false},
         {"0:off", "1:on"}},
        {"switching the only one off is refused", false, 0, false, {true, false, false}, {}},
        {"allowed to switch off", true, 0, false, {false, false, false}, {"0:off"}},
        {"switching an off toggle off changes nothing", false, 2, false, {true, false, false}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node& root = canvas->CreateChild(c.name);
        auto& group = root.AddComponent<Engine::ToggleGroup>();
        group.SetAllowSwitchOff(c.allowSwitchOff);
        std::vector<Engine::Toggle*> toggles;
        std::vector<std::string> notices;
        for (int i = 0; i < 3; ++i) {
            auto& t = root.CreateChild("T" + std::to_string(i)).AddComponent<Engine::Toggle>();
            // Set silently and before the callback is attached, so the notices hold only what the
            // action under test causes.
            t.SetIsOnWithoutNotify(i == 0);
            t.SetGroup(&group);
            t.Subscriptions() += t.OnValueChanged([&notices, i](const bool& on) {
                notices.push_back(std::to_string(i) + (on ? ":on" : ":off"));
            });
            toggles.push_back(&t);
        }
        app.RunFrame();
        // In the first case this turns toggle 1 on, and toggle 0 must report off before toggle 1
        // reports on. A refused change must leave no notice at all.
        toggles[static_cast<std::size_t>(c.toggle)]->SetIsOn(c.value);
        std::vector<bool> states;
        for (auto* t : toggles)
            states.push_back(t->IsOn());
        EXPECT_EQ(states, c.expected);
        EXPECT_EQ(notices, c.notices);
        // The callbacks refer to this iteration's local notices, so the toggles must not live on
        // into the next case.
        root.Destroy();
        app.RunFrame();
    }
}

TEST_F(UiFixture, AToggleJoiningWhileOnLeavesExactlyOneOn) {
    struct Case {
        const char* name;
        bool allowSwitchOff;
    };
    const Case cases[] = {
        {.name = "switch-off not allowed", .allowSwitchOff = false},
        {.name = "switch-off allowed", .allowSwitchOff = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node& root = canvas->CreateChild(c.name);
        auto& group = root.AddComponent<Engine::ToggleGroup>();
        group.SetAllowSwitchOff(c.allowSwitchOff);
        app.RunFrame();
        // Asks the group afresh on each call, so the count is never a stale copy.
        auto onCount = [&] { return group.ActiveToggles().size(); };
        for (int i = 0; i < 3; ++i) {
            auto& t = root.CreateChild("T" + std::to_string(i)).AddComponent<Engine::Toggle>();
            // Each toggle arrives already on, so from the second one the group has two claims to
            // settle. The count is checked straight after joining, with no frame between; which
            // toggle wins is not checked.
            t.SetIsOnWithoutNotify(true);
            t.SetGroup(&group);
            EXPECT_EQ(onCount(), 1u) << "after toggle " << i << " joined";
        }
        // The count must also survive the group's and toggles' normal frame updates.
        app.RunFrames(2);
        EXPECT_EQ(onCount(), 1u);
        root.Destroy();
        app.RunFrame();
    }
}

// A list entry that counts how it is bound, as a screen's list entries do.
class Entry : public Engine::Component {
public:
    void Init() { ++inits; }
    void SetData(int value) {
        ++binds;
        data = value;
    }
    // Counted per view, not per data item: a recycled view keeps its counts while it moves from
    // one index to another.
    int inits = 0;
    int binds = 0;
    // Bound values start at 0, so -1 marks a view that was never bound.
    int data = -1;
};

// The view is 1000 high and the rows are 200 high with no spacing, so five rows fill it exactly.
// The position and view-count checks in the tests rest on these sizes.
class ListFixture : public UiFixture {
protected:
    ListFixture() {
        Node& node = canvas->CreateChild("List");
        node.Place({0.5f, 0.5f}, {600, 1000});
        list = &node.AddComponent<Engine::RecyclingList>();
        list->SetSpacing(0);
        list->AddTemplate("", [](Node& root) {
            root.SetSizeDelta({600, 200});
            root.AddComponent<Engine::ImageView>();
            root.AddComponent<Entry>();
        });
    }
    // The item-by-index callback of a list adapter: no view past the data, Init once, SetData each time.
    void Bind(int count) {
        // The callback reads this member when it runs, not a copy, so refilling it also changes
        // what a list that is already bound will show.
        data.clear();
        for (int i = 0; i < count; ++i)
            data.push_back(i * 10);
        list->InitListView(-1, [this](Engine::RecyclingList& l, int index) -> Engine::ListItem* {
            // Returning null tells the list there is no such item, and it also guards the lookup
            // in data below.
            if (index < 0 || index >= static_cast<int>(data.size())) return nullptr;
            Engine::ListItem* item = l.NewListViewItem("");
            auto* entry = item->GetNode().GetComponent<Entry>();
            // The flag stays with the view, so a recycled one skips Init but still gets its new
            // data. That is why inits stays at 1 while binds grows.
            if (!item->IsInitHandlerCalled()) {
                item->SetIsInitHandlerCalled(true);
                entry->Init();
            }
            entry->SetData(data[static_cast<std::size_t>(index)]);
            return item;
        });
    }
    std::vector<Entry*> Entries() const {
        // Inactive views count too, so those built but not on show cannot slip past the limits in
        // the tests.
        return list->GetNode().GetComponentsInChildren<Entry>(Engine::EFind::IncludeInactive);
    }

    Engine::RecyclingList* list = nullptr;
    std::vector<int> data;
};

TEST_F(ListFixture, RecycledViewsAreInitialisedOnceAndBoundEachTime) {
    Bind(3);
    app.RunFrame();
    EXPECT_EQ(list->ItemTotalCount(), 3) << "the callback's first empty index ends an unknown count";
    ASSERT_EQ(list->ShownItems().size(), 3u);

    list->SetListItemCount(3, true); // a refresh binds the same views again
    app.RunFrame();
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 3u) << "no new views for the same items";
    for (const Entry* e : entries) {
        EXPECT_EQ(e->inits, 1);
        // One bind from the first layout and one from the refresh.
        EXPECT_EQ(e->binds, 2);
    }

    // Scrolling far down recycles views instead of building one per item.
    Bind(40);
    list->SetListItemCount(40, true);
    app.RunFrame();
    list->MovePanelToItemIndex(30, 0);
    app.RunFrame();
    Engine::ListItem* at = list->ShownItemByIndex(30);
    ASSERT_NE(at, nullptr);
    // Bind stores ten times the index, so index 30 must hold 300; another value would mean a view
    // left with old data.
    EXPECT_EQ(at->GetNode().GetComponent<Entry>()->data, 300);
    const Engine::Rect view = list->GetNode().WorldRect();
    // World y runs up, so Max is the top edge. The 40 rows are 8000 high and can scroll by 7000,
    // so item 30, which starts at 6000, can reach the top.
    EXPECT_FLOAT_EQ(at->GetNode().WorldRect().Max().y, view.Max().y) << "item 30 at the top of the view";
    // Five rows fill the view, which leaves room for three spares; one view per item would give
    // 40.
    EXPECT_LE(Entries().size(), 8u);
    for (const Entry* e : Entries())
        EXPECT_EQ(e->inits, 1);
}

TEST_F(ListFixture, PressInsideTheListClicksUnlessItDrags) {
    Bind(10);
    app.RunFrame();
    Engine::ListItem* first = list->ShownItemByIndex(0);
    ASSERT_NE(first, nullptr);
    // Added to this one view and not to the template, so the other rows have no button to click.
    auto& button = first->GetNode().AddComponent<Engine::Button>();
    int clicks = 0;
    auto sub = button.OnClick([&] { ++clicks; });
    // Measured once with the list at the top. The press point is right only there, which is why
    // each case scrolls back to 0 first.
    const Engine::Rect r = first->GetNode().WorldRect();
    const Vec2 p = r.Center();

    struct Case {
        const char* name;
        Vec2 move;
        Vec2 releaseAt;
        int clicks;
        bool scrolled;
    };
    // Both distances are taken from the threshold, so the cases stay on their side of it if its
    // value changes.
    const float small = app.Events().DragThreshold() * 0.5f;
    const float big = app.Events().DragThreshold() * 3.0f;
    const std::vector<Case> cases = {
        {"a tap", {0, 0}, p, 1, false},
        {"a wobble under the threshold", {0, small}, p + Vec2{0, small}, 1, false},
        {"a drag scrolls instead", {0, big}, p + Vec2{0, big}, 0, true},
        {"released off the button", {0, 0}, p + Vec2{0, -r.height * 2}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->SetScrollPosition(0);
        app.RunFrame();
        clicks = 0;
        Pointer(EInputType::PointerDown, p);
        // Without a move no move event is sent, so in the last case only the release point
        // decides. It lies two rows, 400 units, below the press.
        if (c.move != Vec2{}) {
            // Goes in two steps. For the drag these are 1.5 and 3 times the threshold, so the
            // second arrives when the drag is already under way.
            Pointer(EInputType::PointerMove, p + c.move * 0.5f);
            Pointer(EInputType::PointerMove, p + c.move);
        }
        Pointer(EInputType::PointerUp, c.releaseAt);
        EXPECT_EQ(clicks, c.clicks);
        // Moving the finger up raises the scroll position; a tap or a wobble must leave it at 0.
        EXPECT_EQ(list->ScrollPosition() > 0.0f, c.scrolled);
    }
}

} // namespace
} // namespace EngineTest
