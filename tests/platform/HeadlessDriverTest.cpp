// The headless platform and its test driver: taps by path reach the widget under them, hidden nodes
// cannot be touched, texts and visibility read as a player sees them, and a frame saved as a PNG
// through the software renderer shows the widgets where they are.
#include "engine/loop/Application.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/RecyclingView.h"
#include "engine/ui/Text.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/headless/TestDriver.h"
#include "platform/image/PngFile.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace Engine {
namespace {

class HeadlessDriverTest : public testing::Test {
protected:
    HeadlessDriverTest() : app(&platform, ApplicationOptions{true, 60}), driver(app, platform) {
        app.Scenes().Register("Test", [this](Scene& scene) {
            Node& root = scene.CreateRoot("Canvas", ETransformKind::Rect);
            root.AddComponent<Canvas>();
            Node& ok = root.CreateChild("Ok");
            ok.Place({0.5f, 0.5f}, {400, 200}, {0, -300}); // below the centre
            ok.AddComponent<ImageView>().SetColor(Color::Rgb(0x2080F0));
            subscription = ok.AddComponent<Button>().OnClick([this] { ++clicks; });
            Node& label = ok.CreateChild("Label");
            label.Stretch();
            label.AddComponent<Text>("OK", 60.0f).SetRaycastTarget(false);
            Node& hidden = root.CreateChild("Hidden");
            hidden.Place({0.5f, 0.5f}, {200, 200}, {0, 300});
            hidden.AddComponent<ImageView>();
            hidden.AddComponent<CanvasGroup>().SetAlpha(0.0f);
        });
        app.Scenes().LoadSceneAsync("Test");
        EXPECT_TRUE(driver.RunUntil([this] { return driver.Find("Test/Canvas/Ok") != nullptr; }, 10));
    }

    HeadlessPlatform platform;
    Application app;
    TestDriver driver;
    Core::Subscription subscription;
    int clicks = 0;
};

TEST_F(HeadlessDriverTest, TapsReachTheNodeAndHiddenNodesCannotBeTouched) {
    ASSERT_TRUE(driver.Tap("Test/Canvas/Ok")) << driver.LastError();
    EXPECT_EQ(clicks, 1);
    // The point lies below the centre in device pixels (y down).
    const auto point = driver.DevicePoint("Test/Canvas/Ok");
    ASSERT_TRUE(point);
    EXPECT_NEAR(point->x, 540.0f, 0.5f);
    EXPECT_NEAR(point->y, 960.0f + 300.0f, 0.5f);

    EXPECT_EQ(driver.GetText("Test/Canvas/Ok"), "OK");
    EXPECT_TRUE(driver.IsVisible("Test/Canvas/Ok/Label"));
    EXPECT_FALSE(driver.IsVisible("Test/Canvas/Hidden"));
    EXPECT_FALSE(driver.Tap("Test/Canvas/Hidden"));
    EXPECT_NE(driver.LastError().find("is not visible"), std::string::npos);
    EXPECT_FALSE(driver.Tap("Test/Canvas/Missing"));
    EXPECT_NE(driver.LastError().find("no node at \"Test/Canvas/Missing\""), std::string::npos);

    driver.Find("Test/Canvas/Ok")->SetActive(false);
    EXPECT_FALSE(driver.Tap("Test/Canvas/Ok"));
    EXPECT_EQ(clicks, 1);

    // A condition that never holds stops at the frame limit.
    const auto before = app.FrameCount();
    EXPECT_FALSE(driver.RunUntil([] { return false; }, 30));
    EXPECT_EQ(app.FrameCount() - before, 30u);
}

TEST_F(HeadlessDriverTest, SavedFrameShowsTheWidgetsWhereTheyAre) {
    driver.RunFrames(1);
    const TestSupport::TempFolder folder;
    const auto file = folder.Path() / "frame.png";
    ASSERT_TRUE(driver.SaveFramePng(file)) << driver.LastError();
    std::string error;
    const auto frame = ReadPngFile(file, error);
    ASSERT_TRUE(frame) << error;
    EXPECT_EQ(frame->Width(), 540);
    EXPECT_EQ(frame->Height(), 960);
    // The button's colour at its left part (half scale: x 540/2 - 80, y (960 + 300) / 2), not under the
    // label.
    EXPECT_EQ(frame->PixelAt(190, 630), Color::Rgb(0x2080F0));
    // The invisible node is not drawn.
    EXPECT_NE(frame->PixelAt(270, 330), Color::White());
}

// Strict touches: only what a finger would hit; rows by index; texts as a player reads them; the wheel.
TEST_F(HeadlessDriverTest, TouchesReachOnlyTheTopmostNodeAndRowsAreAddressable) {
    Node& root = *driver.Find("Test/Canvas");
    // A dimmer over the button takes its touches.
    Node& dim = root.CreateChild("Dim", ETransformKind::Rect);
    dim.Stretch();
    dim.AddComponent<ImageView>().SetColor(Color{0, 0, 0, 120});
    driver.RunFrames(1);
    EXPECT_FALSE(driver.Tap("Test/Canvas/Ok"));
    EXPECT_EQ(clicks, 0);
    EXPECT_NE(driver.LastError().find("\"Test/Canvas/Ok\" is covered by \"Test/Canvas/Dim\" at (540, 1260)"),
              std::string::npos)
        << driver.LastError();
    EXPECT_FALSE(driver.Drag("Test/Canvas/Ok", "Test/Canvas/Hidden"));
    dim.SetActive(false);
    driver.RunFrames(1);
    EXPECT_TRUE(driver.Tap("Test/Canvas/Ok")) << driver.LastError();
    EXPECT_EQ(clicks, 1);
    // Its label takes no touches: a finger there presses the button, not the label.
    EXPECT_FALSE(driver.Tap("Test/Canvas/Ok/Label"));
    EXPECT_NE(driver.LastError().find("is covered by \"Test/Canvas/Ok\""), std::string::npos);
    // A node nothing under it takes touches on.
    Node& bare = root.CreateChild("Bare", ETransformKind::Rect);
    bare.Place({0.5f, 0.5f}, {100, 100}, {0, 600});
    driver.RunFrames(1);
    EXPECT_FALSE(driver.Tap("Test/Canvas/Bare"));
    EXPECT_NE(driver.LastError().find("is not hit"), std::string::npos);

    // The label a player reads: an inactive one before it is skipped.
    Node& price = root.CreateChild("Price", ETransformKind::Rect);
    price.CreateChild("SoldOut", ETransformKind::Rect).AddComponent<Text>("Sold out");
    price.Find("SoldOut")->SetActive(false);
    price.CreateChild("Amount", ETransformKind::Rect).AddComponent<Text>("1,500");
    EXPECT_EQ(driver.GetText("Test/Canvas/Price"), "1,500");

    // Same-named siblings by position; a recycling list's rows by the item they show.
    for (int i = 0; i < 3; ++i)
        root.CreateChild("Slot", ETransformKind::Rect).AddComponent<Text>("slot " + std::to_string(i));
    EXPECT_EQ(driver.GetText("Test/Canvas/Slot[2]"), "slot 2");
    EXPECT_EQ(driver.Find("Test/Canvas/Slot[3]"), nullptr);
    EXPECT_EQ(driver.Find("Test/Canvas/Slot[x]"), nullptr);
    Node& listNode = root.CreateChild("List", ETransformKind::Rect);
    listNode.Place({0.5f, 0.5f}, {600, 600}, {0, 0});
    listNode.AddComponent<ImageView>().SetColor(Color::Rgb(0x202830));
    auto& list = listNode.AddComponent<RecyclingList>();
    list.AddTemplate("", [](Node& row) {
        row.SetSizeDelta({600, 200});
        row.AddComponent<ImageView>();
        row.CreateChild("Label", ETransformKind::Rect).AddComponent<Text>();
    });
    list.InitListView(40, [](RecyclingList& l, int index) -> ListItem* {
        if (index < 0 || index >= 40) return nullptr;
        ListItem* item = l.NewListViewItem("");
        item->GetNode().Find("Label")->GetComponent<Text>()->SetText("row " + std::to_string(index));
        return item;
    });
    driver.RunFrames(2);
    EXPECT_EQ(driver.GetText("Test/Canvas/List/Row[1]"), "row 1");
    EXPECT_EQ(driver.GetText("Test/Canvas/List/Row[1]/Label"), "row 1");
    EXPECT_EQ(driver.Find("Test/Canvas/List/Row[30]"), nullptr) << "not shown until scrolled to";
    // The wheel scrolls the list under it.
    for (int i = 0; i < 40 && driver.Find("Test/Canvas/List/Row[8]") == nullptr; ++i)
        ASSERT_TRUE(driver.Scroll("Test/Canvas/List", {0, 200})) << driver.LastError();
    EXPECT_EQ(driver.GetText("Test/Canvas/List/Row[8]"), "row 8");
}

TEST(HeadlessPlatformTest, EachPlatformKeepsItsFilesInAFolderOfItsOwn) {
    std::filesystem::path first;
    {
        HeadlessPlatform a;
        HeadlessPlatform b;
        first = a.DataPath();
        EXPECT_NE(a.DataPath(), b.DataPath());
        EXPECT_TRUE(std::filesystem::is_directory(first));
    }
    EXPECT_FALSE(std::filesystem::exists(first)) << "removed with its platform";
    // One it was given stays.
    const TestSupport::TempFolder folder;
    { HeadlessPlatform given(HeadlessOptions{.dataPath = folder.Path()}); }
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path()));
}

} // namespace
} // namespace Engine
