// Layout groups and the content-size fitter: rows and columns of children with spacing, padding and
// alignment; a panel sized to its column; a label sized to its text as the real font lays it out.
#include "engine/loop/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/WorldText.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Text.h"
#include "platform/headless/HeadlessPlatform.h"

#include <gtest/gtest.h>

namespace Engine {
namespace {

// Builds a Rect canvas in a one-scene application on a headless platform, then checks UI layout
// and drawing against it. The layout tests read node rectangles back, either after calling Arrange
// or Fit directly or after letting frames run. The drawing tests run a frame and look at its
// recorded commands or at the pixels rendered from it. The constructor loads the scene through the
// application's own loop, so canvas is set before a test body starts. UI tests hang their nodes
// under canvas, while the world text test makes a camera and world nodes instead.
class LayoutHelpersTest : public testing::Test {
protected:
    LayoutHelpersTest() : app(&platform, ApplicationOptions{true, 60}) {
        app.Scenes().Register("Layout", [this](Scene& scene) {
            canvas = &scene.CreateRoot("Canvas", ETransformKind::Rect);
            canvas->AddComponent<Canvas>();
        });
        // The load is asynchronous and the callback above fills canvas, so frames must be pumped
        // until it finishes. The limit makes a stuck load fail instead of hanging.
        auto op = app.Scenes().LoadSceneAsync("Layout");
        EXPECT_TRUE(app.RunUntil([&] { return op->IsDone(); }, 10));
    }
    // Children are laid out in creation order, so the order of calls in a test is also the order
    // of its expected positions.
    Node& Child(Node& parent, Vec2 size) {
        Node& node = parent.CreateChild("Child", ETransformKind::Rect);
        node.SetSizeDelta(size);
        return node;
    }
    // A node's rectangle in its parent's space: left, top edges measured from the parent's top-left.
    static Vec2 TopLeft(const Node& node) {
        const Rect parent = node.Parent()->LocalRect();
        const Rect own = node.LocalRect();
        const Vec2 p = node.LocalPosition();
        // Node space has y up and a rectangle starts at its lower edge, so a top edge is y +
        // height, and the way down is the parent's top minus the child's. With a parent's top at
        // 300 and a child's at 280 the result is 20. Adding own.x and own.y keeps this true
        // wherever the child's pivot lies.
        return {p.x + own.x - parent.x, (parent.y + parent.height) - (p.y + own.y + own.height)};
    }

    // Must stay declared before app, which takes its address: members are built in this order and
    // destroyed in reverse, so the platform outlives the application.
    HeadlessPlatform platform;
    Application app;
    Node* canvas = nullptr;
};

TEST_F(LayoutHelpersTest, RowsAndColumnsPlaceTheirChildren) {
    struct Case {
        const char* name;
        ELayoutAxis axis;
        float align;
        bool stretch;
        std::vector<Vec2> topLeft; // of each child
        std::vector<Vec2> size;
    };
    // All cases share a 700 x 600 panel with padding 10 left and right, 20 top, 30 bottom, and
    // spacing 10. Down a column: 20, then 20 + 100 + 10 = 130, then 130 + 50 + 10 = 190. Centring
    // works in the 680 left between the paddings, so a child 200 wide starts at 10 + (680 - 200) /
    // 2 = 250. In the row the bottom edge is 600 - 30 = 570, which puts a child 100 tall at 470.
    const std::vector<Case> cases = {
        {"column, left",
         ELayoutAxis::Vertical,
         0.0f,
         false,
         {{10, 20}, {10, 130}, {10, 190}},
         {{200, 100}, {300, 50}, {100, 80}}},
        {"column, centred",
         ELayoutAxis::Vertical,
         0.5f,
         false,
         {{250, 20}, {200, 130}, {300, 190}},
         {{200, 100}, {300, 50}, {100, 80}}},
        {"column, stretched",
         ELayoutAxis::Vertical,
         0.0f,
         true,
         {{10, 20}, {10, 130}, {10, 190}},
         {{680, 100}, {680, 50}, {680, 80}}},
        {"row, bottom",
         ELayoutAxis::Horizontal,
         1.0f,
         false,
         {{10, 470}, {220, 520}, {530, 490}},
         {{200, 100}, {300, 50}, {100, 80}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node& panel = canvas->CreateChild(c.name, ETransformKind::Rect);
        panel.Place({0.5f, 0.5f}, {700, 600});
        auto& group = panel.AddComponent<LayoutGroup>(c.axis);
        group.SetSpacing(10);
        group.SetPadding(10, 10, 20, 30);
        group.SetCrossAlignment(c.align);
        group.SetStretchAcross(c.stretch);
        Child(panel, {200, 100});
        Child(panel, {300, 50});
        // Sits between the second and third child on purpose: if it took room, the third child of
        // a column would start at 190 + 999 + 10 = 1199 and not at 190.
        Node& hidden = Child(panel, {999, 999});
        hidden.SetActive(false); // inactive children take no room
        Child(panel, {100, 80});
        // Places the children at once, so no frame has to run. It comes after the setters and the
        // children because it works from both.
        group.Arrange();
        std::size_t i = 0;
        for (Node* child : panel.Children()) {
            // The hidden node is still in Children(), so i advances only for active ones and stays
            // in step with the expected lists.
            if (!child->ActiveSelf()) continue;
            ASSERT_LT(i, c.topLeft.size());
            EXPECT_NEAR(TopLeft(*child).x, c.topLeft[i].x, 0.01f) << i;
            EXPECT_NEAR(TopLeft(*child).y, c.topLeft[i].y, 0.01f) << i;
            EXPECT_NEAR(child->RectSize().x, c.size[i].x, 0.01f) << i;
            EXPECT_NEAR(child->RectSize().y, c.size[i].y, 0.01f) << i;
            ++i;
        }
        // Catches too few children; the assertion in the loop only catches too many.
        EXPECT_EQ(i, 3u);
    }
}

TEST_F(LayoutHelpersTest, FittersSizeAPanelToItsColumnAndALabelToItsText) {
    Node& panel = canvas->CreateChild("Panel", ETransformKind::Rect);
    panel.Place({0.5f, 0.5f}, {10, 10});
    auto& column = panel.AddComponent<VerticalLayoutGroup>();
    column.SetSpacing(5);
    column.SetPadding(8, 8, 8, 8);
    Child(panel, {200, 100});
    Child(panel, {300, 50});
    auto& fitter = panel.AddComponent<ContentSizeFitter>();
    fitter.SetFit(true, true);
    // Nothing calls Arrange or Fit here: the column and the fitter have to settle by themselves as
    // frames run.
    app.RunFrames(2);
    // The widest child plus both side paddings: 300 + 8 + 8. The panel's starting size of 10 x 10
    // plays no part.
    EXPECT_NEAR(panel.RectSize().x, 316.0f, 0.01f);
    // Both heights, one gap and the paddings: 100 + 5 + 50 + 8 + 8 = 171.
    EXPECT_NEAR(panel.RectSize().y, 171.0f, 0.01f);

    // One line as wide as its text; wrapped at the node's width, as tall as its lines.
    Node& label = canvas->CreateChild("Label", ETransformKind::Rect);
    label.Place({0.5f, 0.5f}, {100, 10});
    auto& text = label.AddComponent<Text>("Stage 12 cleared", 40.0f);
    auto& labelFit = label.AddComponent<ContentSizeFitter>();
    labelFit.SetFit(true, true);
    labelFit.Fit();
    EXPECT_GT(label.RectSize().x, 200.0f);
    EXPECT_NEAR(label.RectSize().y, 50.0f, 0.01f);
    EXPECT_EQ(text.Measure().lines, 1);
    // With the horizontal fit off, the fitter leaves the width alone, so the 150 set next becomes
    // the width the text wraps at and only the height follows the text.
    labelFit.SetFit(false, true);
    label.SetSizeDelta({150, 10});
    labelFit.Fit();
    EXPECT_EQ(label.RectSize().x, 150.0f);
    // The line count comes from the text itself, as it depends on the font; the height must be 50
    // for each line at size 40.
    EXPECT_NEAR(label.RectSize().y, static_cast<float>(text.Measure().lines) * 50.0f, 0.01f);
    EXPECT_GE(text.Measure().lines, 2);
}

// A sliced image without borders of its own uses those stored with its sprite: its corners keep their
// pixel size however far it stretches.
TEST_F(LayoutHelpersTest, SlicedImagesUseTheSpritesOwnBorder) {
    Sprite sprite;
    sprite.image = Image::Filled(100, 80, Color::White());
    sprite.border = {30, 10, 20, 25}; // left, top, right, bottom
    Node& node = canvas->CreateChild("Panel", ETransformKind::Rect);
    node.Place({0.5f, 0.5f}, {600, 300});
    auto& image = node.AddComponent<ImageView>();
    image.SetSprite(sprite);
    image.SetType(EImageType::Sliced);
    // Runs one frame so that changes to the image are drawn, then keeps only the quads that use
    // this sprite's image, in drawing order. The quads are copies, so they stay valid after later
    // frames.
    const auto quads = [&] {
        app.RunFrames(1);
        std::vector<DrawQuad> found;
        for (const DrawCommand& command : platform.Recorder().LastFrame().Commands()) {
            if (const auto* quad = std::get_if<DrawQuad>(&command); quad && quad->image == sprite.image)
                found.push_back(*quad);
        }
        return found;
    };
    std::vector<DrawQuad> pieces = quads();
    // Three columns by three rows. Stopping here on another count also keeps min_element from
    // returning an end iterator that is then read.
    ASSERT_EQ(pieces.size(), 9u);
    // Device space, y down: the top-left piece is the border's size on screen and in the source.
    const auto topLeft =
        std::min_element(pieces.begin(), pieces.end(), [](const DrawQuad& a, const DrawQuad& b) {
            return a.corners[0].x + a.corners[0].y < b.corners[0].x + b.corners[0].y;
        });
    EXPECT_NEAR(topLeft->corners[1].x - topLeft->corners[0].x, 30.0f, 0.01f);
    EXPECT_NEAR(topLeft->corners[3].y - topLeft->corners[0].y, 10.0f, 0.01f);
    // The last use of topLeft: it points into pieces, which is assigned again below.
    EXPECT_EQ(topLeft->source, (Rect{0, 0, 30, 10}));
    // Borders of its own win.
    image.SetSliceBorder(5, 5, 5, 5);
    pieces = quads();
    ASSERT_EQ(pieces.size(), 9u);
    // With 5 on either side the 100 pixel wide source splits into 5, 90 and 5. The sprite's own
    // border would have given 30, 50 and 20.
    for (const DrawQuad& piece : pieces)
        EXPECT_TRUE(piece.source.width == 5.0f || piece.source.width == 90.0f);
}

// A radial fill sweeps clockwise from twelve o'clock: a quarter lights the top-right quadrant only.
TEST_F(LayoutHelpersTest, RadialFillSweepsClockwiseFromTheTop) {
    Sprite sprite;
    sprite.image = Image::Filled(64, 64, Color::White());
    Node& node = canvas->CreateChild("Ring", ETransformKind::Rect);
    node.Place({0.5f, 0.5f}, {800, 600});
    auto& image = node.AddComponent<ImageView>();
    image.SetSprite(sprite);
    image.SetType(EImageType::Filled);
    image.SetFillMethod(EFillMethod::Radial360);
    struct Case {
        float amount;
        std::vector<std::pair<Vec2, bool>> lit; // points as offsets from the centre (device, y down)
    };
    // The angle swept is amount x 360, so 0.8 reaches 288 degrees. The point (-150, 150) lies at
    // 225 and (-350, 50) at about 262, both lit, while (-150, -250) lies at about 329 and stays
    // dark. Offsets stay within the node's half size of 400 x 300.
    const std::vector<Case> cases = {
        {0.25f, {{{150, -150}, true}, {{-150, -150}, false}, {{150, 150}, false}, {{-150, 150}, false}}},
        {0.5f, {{{150, -150}, true}, {{150, 150}, true}, {{-150, 150}, false}, {{-150, -150}, false}}},
        {0.8f, {{{-150, 150}, true}, {{-350, 50}, true}, {{-150, -250}, false}}},
        {1.0f, {{{-150, -250}, true}, {{390, 290}, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        image.SetFillAmount(c.amount);
        app.RunFrames(1);
        std::string error;
        const auto frame = platform.RenderLastFrame(1080, 1920, error);
        ASSERT_TRUE(frame) << error;
        for (const auto& [offset, lit] : c.lit) {
            // (540, 960) is the middle of the 1080 x 1920 frame, where the node's centre is
            // placed.
            const Color px =
                frame->PixelAt(540 + static_cast<int>(offset.x), 960 + static_cast<int>(offset.y));
            EXPECT_EQ(px.r > 200, lit) << offset.x << ", " << offset.y;
        }
    }
}

// A number over a unit: text in the world, where the camera shows the node, sized in world units and
// drawn among the world's drawables by sorting order.
TEST_F(LayoutHelpersTest, WorldTextIsDrawnWhereTheCameraShowsItsNode) {
    Node& cameraNode = app.CreateNode("Main Camera");
    auto& camera = cameraNode.AddComponent<Camera>();
    camera.SetOrthographicSize(5.0f); // 192 pixels a unit
    Node& unit = app.CreateNode("Unit");
    unit.SetWorldPosition({1.0f, 2.0f});
    auto& body = unit.AddComponent<SpriteRenderer>();
    body.SetSize({1.0f, 1.0f});
    body.SetSortingOrder(1);
    Node& number = unit.CreateChild("Damage");
    // The parent is at (1, 2), so the number's world position is (1, 3), the point projected
    // below.
    number.SetLocalPosition({0.0f, 1.0f});
    auto& text = number.AddComponent<WorldText>("1,250", 0.5f);
    text.SetSortingOrder(5);
    text.SetAlpha(0.5f);
    app.RunFrames(1);
    const DrawText* drawn = nullptr;
    std::size_t textAt = 0;
    std::size_t quadAt = 0;
    // A reference into the recorded frame, and drawn points into it too, so no further frame may
    // run before the last check.
    const auto& commands = platform.Recorder().LastFrame().Commands();
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (const auto* t = std::get_if<DrawText>(&commands[i]); t && t->text == "1,250") {
            drawn = t;
            textAt = i;
        }
        // Stored as index + 1 so that 0 can mean no quad found yet; only the first quad is kept.
        // The comparison below adds 1 to textAt to match.
        if (std::holds_alternative<DrawQuad>(commands[i]) && quadAt == 0) quadAt = i + 1;
    }
    ASSERT_NE(drawn, nullptr);
    EXPECT_GT(textAt + 1, quadAt) << "after the unit it is over";
    const Vec2 screen = camera.WorldToScreenPoint({1.0f, 3.0f});
    EXPECT_NEAR(drawn->box.Center().x, screen.x, 0.5f);
    // WorldToScreenPoint counts y up from the bottom and recorded boxes count it down from the
    // top, hence the flip.
    EXPECT_NEAR(drawn->box.Center().y, Screen::Height() - screen.y, 0.5f);
    // The camera shows 2 x 5 = 10 units over 1920 pixels, 192 a unit, so a size of 0.5 becomes 96
    // pixels.
    EXPECT_NEAR(drawn->style.size, 0.5f * 192.0f, 0.01f);
    EXPECT_NEAR(drawn->box.width, 3.0f * 192.0f, 0.01f);
    // 0.5 x 255 = 127.5, rounded up.
    EXPECT_EQ(drawn->style.color.a, 128);
}

} // namespace
} // namespace Engine
