// The view manager: AfterShow timing, the navigation history and the back-button event.
#include "engine/ui/ViewManager.h"

#include "EngineFixture.h"
#include "engine/input/EventSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIElement.h"

namespace EngineTest {
namespace {

using Engine::Node;
using Engine::UIElement;
using Log = std::vector<std::string>;

// Builds a canvas with three stretched elements whose show and hide callbacks add "name:event"
// lines to one log. A test drives the view manager and then compares the whole log, so a missing,
// extra or misplaced callback fails it.
class ViewFixture : public EngineFixture {
protected:
    ViewFixture() {
        LoadScene("SceneMain", [this](Engine::Scene& scene) {
            Node& canvas = scene.CreateRoot("Canvas", Engine::ETransformKind::Rect);
            canvas.AddComponent<Engine::Canvas>();
            for (const char* name : {"Popup", "MessageBox_OK", "Toast"}) {
                Node& node = canvas.CreateChild(name);
                node.Stretch();
                UIElement& e = node.AddComponent<UIElement>(name, "SceneMain");
                // A std::string, because the callbacks join it to a literal with +, which two
                // plain character pointers would not allow.
                const std::string n = name;
                e.Subscriptions() += e.OnBeforeShow([this, n] { log.push_back(n + ":BeforeShow"); });
                e.Subscriptions() += e.OnAfterShow([this, n] { log.push_back(n + ":AfterShow"); });
                e.Subscriptions() += e.OnAfterHide([this, n] { log.push_back(n + ":AfterHide"); });
            }
        });
        for (UIElement* e : app.Views().AllElements())
            e->Init();
        // Clears whatever Init may have logged, so each test starts from an empty log.
        log.clear();
        backHandler = app.Views().AddBackButtonHandler([this] { log.push_back("handler"); });
    }
    // The result is dereferenced unchecked, so pass only a name created in the constructor.
    UIElement& Element(const char* name) { return *app.Views().FirstElement(name, "SceneMain"); }

    // A member, so the handler's registration is held for the whole test and not just for the
    // constructor.
    Core::Subscription backHandler;
};

TEST_F(ViewFixture, AfterShowRunsOnceTheShowHasFinished) {
    // The third argument asks for a place in the navigation history, the fourth for an instant
    // show.
    app.Views().Show("Toast", "SceneMain", false, true);
    EXPECT_EQ(log, (Log{"Toast:BeforeShow", "Toast:AfterShow"})) << "instant: at once";

    log.clear();
    app.Views().Show("Popup", "SceneMain");
    EXPECT_EQ(log, (Log{"Popup:BeforeShow"}));
    EXPECT_TRUE(Element("Popup").GetNode().ActiveSelf());
    // Adding 0.5 rounds to the nearest frame: a product of 14.9999 would otherwise be cut to 14
    // instead of 15.
    const int frames = static_cast<int>(Element("Popup").ShowDuration() * 60.0f + 0.5f);
    // Stops one frame short, so the two checks together fix the exact frame on which AfterShow
    // comes.
    app.RunFrames(frames - 1);
    EXPECT_EQ(log.size(), 1u);
    app.RunFrame();
    EXPECT_EQ(log, (Log{"Popup:BeforeShow", "Popup:AfterShow"}));

    log.clear();
    app.Views().Show("Popup", "SceneMain");
    EXPECT_EQ(log, (Log{"Popup:AfterShow"})) << "a shown element has finished showing at once";

    log.clear();
    app.Views().Hide("Popup", "SceneMain");
    // Must stay shorter than the hide, or AfterHide would be logged before the show can interrupt
    // it.
    app.RunFrames(3);
    app.Views().Show("Popup", "SceneMain"); // interrupts the hide
    // Long enough for the abandoned hide to show up in the log if it still finished.
    app.RunFrames(60);
    EXPECT_EQ(log, (Log{"Popup:BeforeShow", "Popup:AfterShow"}));
    EXPECT_EQ(Element("Popup").State(), Engine::EViewState::Visible);
}

TEST_F(ViewFixture, ShowingAnElementAgainMovesItToTheTopOfTheHistory) {
    using Entry = Engine::ViewManager::HistoryEntry;
    app.Views().Show("Popup", "SceneMain", true, true);
    app.Views().Show("MessageBox_OK", "SceneMain", true, true);
    app.Views().Show("Popup", "SceneMain", true, true);
    // The top of the history is the last entry. Popup was shown twice but is listed once.
    EXPECT_EQ(app.Views().NavigationHistory(),
              (std::vector<Entry>{{"MessageBox_OK", "SceneMain"}, {"Popup", "SceneMain"}}));
    // Shown without the history flag, an element keeps the place it has.
    app.Views().Show("MessageBox_OK", "SceneMain", false, true);
    EXPECT_EQ(app.Views().NavigationHistory().size(), 2u);
    EXPECT_EQ(app.Views().NavigationHistory().back().elementName, "Popup");
}

TEST_F(ViewFixture, BackButtonClosesTheHistoryTopElseRaisesHandlers) {
    // The names are shown in order, then the optional step runs, then back is pressed once. The
    // log must match as a whole.
    struct Case {
        const char* name;
        std::vector<std::string> shownWithHistory;
        std::function<void(Engine::ViewManager&)> before;
        Log expected;
        std::vector<std::string> stillShown;
    };
    const std::vector<Case> cases = {
        {"empty history calls the handlers", {}, nullptr, {"handler"}, {}},
        {"closes only the top", {"Popup", "MessageBox_OK"}, nullptr, {"MessageBox_OK:AfterHide"}, {"Popup"}},
        {"showing again moves it to the top",
         {"Popup", "MessageBox_OK", "Popup"},
         nullptr,
         {"Popup:AfterHide"},
         {"MessageBox_OK"}},
        {"a hidden element leaves the history",
         {"Popup", "MessageBox_OK"},
         [](Engine::ViewManager& v) { v.Hide("MessageBox_OK", "SceneMain", true); },
         {"Popup:AfterHide"},
         {}},
        {"cleared history calls the handlers",
         {"Popup"},
         [](Engine::ViewManager& v) { v.ClearNavigationHistory(); },
         {"handler"},
         {"Popup"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one scene. The last one leaves Popup visible but out of the history, so
        // clearing the history alone would not reset it.
        for (UIElement* e : app.Views().AllElements())
            e->Hide(true);
        app.Views().ClearNavigationHistory();
        for (const std::string& name : c.shownWithHistory)
            app.Views().Show(name, "SceneMain", true, true);
        if (c.before) c.before(app.Views());
        // Drops the entries made by the setup, such as the AfterHide from the case that hides
        // MessageBox_OK itself.
        log.clear();
        app.Views().BackButtonEvent();
        // Gives the hide time to end before the log and the visible elements are read.
        app.RunFrames(30);
        EXPECT_EQ(log, c.expected);
        std::vector<std::string> shown;
        for (UIElement* e : app.Views().AllElements()) {
            if (e->IsVisible()) shown.push_back(e->ElementName());
        }
        EXPECT_EQ(shown, c.stillShown);
    }
}

TEST_F(ViewFixture, BackKeyAndBackgroundTapRaiseTheBackEvent) {
    Node& popup = Element("Popup").GetNode();
    Node& backdrop = popup.CreateChild("Backdrop");
    // Covers the whole popup, so a tap at the centre lands on it.
    backdrop.Stretch();
    app.Views().CloseOnBackgroundTap(backdrop);

    app.Views().Show("Popup", "SceneMain", true, true);
    const Engine::Vec2 centre = Engine::kReferenceSize * 0.5f;
    app.Events().Process(Engine::InputEvent::Pointer(Engine::EInputType::PointerDown, centre));
    app.Events().Process(Engine::InputEvent::Pointer(Engine::EInputType::PointerUp, centre));
    app.RunFrames(30);
    EXPECT_FALSE(Element("Popup").IsVisible());
    EXPECT_TRUE(app.Views().NavigationHistory().empty());

    log.clear();
    // The tap has emptied the history, so the key falls through to the handler, and does so
    // without a frame being run.
    app.Events().Process(Engine::InputEvent::Of(Engine::EInputType::Back));
    EXPECT_EQ(log, (Log{"handler"}));
}

} // namespace
} // namespace EngineTest
