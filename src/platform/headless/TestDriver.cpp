/*
 * Turns node paths into touches a player could really make. A path is resolved to a node and the
 * node to the device pixel at its centre, and a press by path is sent only if a raycast there
 * allows it. Each input event is queued and followed at once by one application frame, so its
 * effect is there when the call returns. Paths are looked up afresh on each use, because a frame
 * may move or rebuild nodes, and a refused action leaves its reason in the shared error text.
 */
#include "platform/headless/TestDriver.h"

#include "engine/input/EventSystem.h"
#include "engine/loop/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RecyclingView.h"
#include "engine/ui/Text.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/image/PngFile.h"

#include <charconv>
#include <cstdio>

namespace Engine {

namespace {

// Messages built by appending: GCC 12 misreports chains of string additions at -O2.
std::string Message(std::string_view before, std::string_view path, std::string_view after) {
    std::string message(before);
    message += '"';
    message.append(path);
    message += '"';
    message.append(after);
    return message;
}

} // namespace

TestDriver::TestDriver(Application& app, HeadlessPlatform& platform)
    : TestDriver(
          app, [&platform](const InputEvent& event) { platform.Queue(event); },
          [&platform](int width, int height, std::string& error) {
              return platform.RenderLastFrame(width, height, error);
          }) {}

TestDriver::TestDriver(Application& app, QueueInput queue, RenderFrame render)
    : _app(app), _queue(std::move(queue)), _render(std::move(render)) {}

namespace {

// One "Name" or "Name[i]" segment below `parent`.
Node* Child(const Node& parent, std::string_view segment) {
    const std::size_t bracket = segment.find('[');
    if (bracket == std::string_view::npos) return parent.Find(segment);
    // With '[' found and ']' as the last character, size - bracket is at least 2, so the
    // subtraction below cannot wrap. For Row[12] it gives 7 - 3 - 2 = 2 digits.
    if (segment.back() != ']') return nullptr;
    int index = -1;
    const std::string_view digits = segment.substr(bracket + 1, segment.size() - bracket - 2);
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // Rejects an empty index, trailing characters as in Row[3x], and a negative number.
    if (parsed.ec != std::errc{} || parsed.ptr != digits.data() + digits.size() || index < 0) return nullptr;
    // In a recycling list the index is the item's, not the child's position, and the name before
    // the bracket is not compared. An item with no row shown gives null.
    if (const RecyclingView* list = parent.GetComponent<RecyclingView>()) {
        const ListItem* row = list->ShownItemByIndex(index);
        return row ? &row->GetNode() : nullptr;
    }
    const std::string_view name = segment.substr(0, bracket);
    int seen = 0;
    for (Node* child : parent.Children()) {
        // The order of the tests matters: seen grows only for active children of the right name.
        // With an inactive Row followed by two active ones, Row[1] is the second active one.
        if (child->Name() == name && child->ActiveInHierarchy() && seen++ == index) return child;
    }
    return nullptr;
}

} // namespace

Node* TestDriver::Find(std::string_view path) const {
    const std::size_t bracket = path.find('[');
    if (bracket == std::string_view::npos) return _app.FindByPath(path);
    // What comes before the first indexed segment goes through the application's own lookup, the
    // rest step by step. For A/List/Row[3]/Buy the prefix is A/List and the rest Row[3]/Buy. An
    // index on the very first segment has no parent to search, so it finds nothing.
    const std::size_t slash = path.rfind('/', bracket);
    if (slash == std::string_view::npos) return nullptr;
    Node* node = _app.FindByPath(path.substr(0, slash));
    std::string_view rest = path.substr(slash + 1);
    while (node != nullptr && !rest.empty()) {
        const std::size_t cut = rest.find('/');
        node = Child(*node, rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    }
    return node;
}

bool TestDriver::Visible(const Node& node) {
    if (node.IsDestroyed() || !node.ActiveInHierarchy()) return false;
    // One fully faded group on the node or on an ancestor is enough to hide it.
    for (const Node* n = &node; n != nullptr; n = n->Parent()) {
        for (const CanvasGroup* group : n->GetComponents<CanvasGroup>()) {
            if (group->Enabled() && group->Alpha() <= 0.0f) return false;
        }
    }
    // Only the node's own graphic is judged; a container without one counts as visible.
    if (const Graphic* graphic = node.GetComponent<Graphic>(); graphic && graphic->Enabled()) {
        return graphic->GetColor().a > 0;
    }
    return true;
}

bool TestDriver::IsVisible(std::string_view path) const {
    const Node* node = Find(path);
    return node && Visible(*node);
}

std::optional<std::string> TestDriver::GetText(std::string_view path) const {
    const Node* node = Find(path);
    if (!node) return std::nullopt;
    // What a player reads: a hidden label (an inactive "sold out" beside the price) is not it.
    if (const Text* own = node->GetComponent<Text>(); own && own->IsActiveAndEnabled()) return own->GetText();
    for (const Text* text : node->GetComponentsInChildren<Text>(EFind::ActiveOnly)) {
        if (text->IsActiveAndEnabled()) return text->GetText();
    }
    return std::nullopt;
}

std::optional<Vec2> TestDriver::DevicePoint(std::string_view path) const {
    const Node* node = Find(path);
    if (!node) return std::nullopt;
    Vec2 screen;
    // Rect nodes are placed through their canvas and world nodes through the main camera, so an
    // existing node lacks a point only when it is in the world and there is no camera.
    if (node->IsRect()) {
        const Vec2 center = node->WorldRect().Center();
        const Canvas* canvas = node->GetComponentInParent<Canvas>();
        screen = canvas ? canvas->WorldToScreen().Apply(center) : center;
    } else {
        const Camera* camera = Camera::Main();
        if (!camera) return std::nullopt;
        screen = camera->WorldToScreenPoint(node->WorldPosition());
    }
    return Screen::ScreenToDevice(screen);
}

// The order of the checks is needed: Topmost dereferences the device point, so that must be known
// to exist first. Success clears the error, so LastError() does not keep an old reason.
Node* TestDriver::Touchable(std::string_view path) {
    Node* node = Find(path);
    if (!node) {
        _error = Message("no node at ", path, "");
        return nullptr;
    }
    if (!Visible(*node)) {
        _error = Message("", path, " is not visible");
        return nullptr;
    }
    if (!DevicePoint(path)) {
        _error = Message("", path, " is in the world and no camera shows it");
        return nullptr;
    }
    if (!Topmost(*node, path)) return nullptr;
    _error.clear();
    return node;
}

bool TestDriver::Topmost(const Node& node, std::string_view path) {
    const Vec2 device = *DevicePoint(path);
    const std::vector<UiHit> hits = _app.Events().RaycastAll(Screen::DeviceToScreen(device));
    const Node* top = hits.empty() ? nullptr : hits.front().node;
    // Walks up from the node that was hit, so a touch on a button's label counts as a touch on the
    // button.
    const auto inside = [&](const Node* hit) {
        for (const Node* n = hit; n != nullptr; n = n->Parent()) {
            if (n == &node) return true;
        }
        return false;
    };
    // A world node (a unit, a bonus item) is touched where no UI covers it.
    if (!node.IsRect() && top == nullptr) return true;
    if (top != nullptr && inside(top)) return true;
    char where[64];
    std::snprintf(where, sizeof where, " at (%.0f, %.0f)", device.x, device.y);
    _error = top ? Message("", path, " is covered by \"" + top->Path() + "\"" + where)
                 : Message("", path, std::string(" is not hit: nothing under it takes touches") + where);
    return false;
}

void TestDriver::Send(const InputEvent& event) {
    _queue(event);
    _app.RunFrame();
}

void TestDriver::PressAt(Vec2 device) {
    Send(InputEvent::Pointer(EInputType::PointerDown, device, kFinger));
}

void TestDriver::MoveTo(Vec2 device) {
    Send(InputEvent::Pointer(EInputType::PointerMove, device, kFinger));
}

void TestDriver::ReleaseAt(Vec2 device) {
    Send(InputEvent::Pointer(EInputType::PointerUp, device, kFinger));
}

void TestDriver::Back() {
    Send(InputEvent::Of(EInputType::Back));
}

bool TestDriver::Press(std::string_view path) {
    if (!Touchable(path)) return false;
    PressAt(*DevicePoint(path));
    return true;
}

bool TestDriver::Release(std::string_view path) {
    if (!Find(path)) {
        _error = Message("no node at ", path, "");
        return false;
    }
    // A release lands where the node is, visible or not (it may have just been hidden by the press).
    const auto point = DevicePoint(path);
    if (!point) {
        _error = Message("", path, " is in the world and no camera shows it");
        return false;
    }
    ReleaseAt(*point);
    return true;
}

bool TestDriver::Tap(std::string_view path) {
    // Release looks the path up again after the press frame, so it follows a node that moved. If
    // the press is refused, no release is sent.
    return Press(path) && Release(path);
}

bool TestDriver::Drag(std::string_view from, std::string_view to, int steps) {
    if (!Touchable(from)) return false;
    // The target point is fixed before the press and is not followed if the node moves. The node
    // need not be visible or uncovered, as only its position is used.
    const auto target = DevicePoint(to);
    if (!Find(to) || !target) {
        _error = Message("no node at ", to, "");
        return false;
    }
    const Vec2 start = *DevicePoint(from);
    PressAt(start);
    // At least one move, so the pointer reaches the target before the release. With 4 steps the
    // moves land at 1/4, 1/2, 3/4 and the target itself, six frames in all with press and release.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i)
        MoveTo(Vec2::Lerp(start, *target, static_cast<float>(i) / static_cast<float>(steps)));
    ReleaseAt(*target);
    return true;
}

bool TestDriver::Scroll(std::string_view path, Vec2 delta) {
    if (!Touchable(path)) return false;
    Send(InputEvent::ScrollAt(*DevicePoint(path), delta));
    return true;
}

void TestDriver::RunFrames(int count) {
    _app.RunFrames(count);
}

bool TestDriver::RunUntil(const std::function<bool()>& condition, int maxFrames) {
    return _app.RunUntil(condition, maxFrames);
}

bool TestDriver::SaveFramePng(const std::filesystem::path& file, int width, int height) {
    // The renderer and the PNG writer both report into _error, so LastError() covers either
    // failure.
    auto frame = _render(width, height, _error);
    if (!frame) return false;
    return WritePngFile(file, *frame, _error);
}

} // namespace Engine
