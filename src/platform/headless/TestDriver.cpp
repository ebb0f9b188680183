#include "platform/headless/TestDriver.h"

#include "engine/loop/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/image/PngFile.h"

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
          [&platform](int width, int height, std::string& error) { return platform.RenderLastFrame(width, height, error); }) {}

TestDriver::TestDriver(Application& app, QueueInput queue, RenderFrame render)
    : _app(app), _queue(std::move(queue)), _render(std::move(render)) {}

Node* TestDriver::Find(std::string_view path) const {
    return _app.FindByPath(path);
}

bool TestDriver::Visible(const Node& node) {
    if (node.IsDestroyed() || !node.ActiveInHierarchy()) return false;
    for (const Node* n = &node; n != nullptr; n = n->Parent()) {
        for (const CanvasGroup* group : n->GetComponents<CanvasGroup>()) {
            if (group->Enabled() && group->Alpha() <= 0.0f) return false;
        }
    }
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
    if (const Text* text = node->GetComponentInChildren<Text>(EFind::IncludeInactive)) return text->GetText();
    return std::nullopt;
}

std::optional<Vec2> TestDriver::DevicePoint(std::string_view path) const {
    const Node* node = Find(path);
    if (!node) return std::nullopt;
    Vec2 screen;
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
    _error.clear();
    return node;
}

void TestDriver::Send(const InputEvent& event) {
    _queue(event);
    _app.RunFrame();
}

void TestDriver::PressAt(Vec2 device) {
    Send(InputEvent::Pointer(EInputType::PointerDown, device));
}

void TestDriver::MoveTo(Vec2 device) {
    Send(InputEvent::Pointer(EInputType::PointerMove, device));
}

void TestDriver::ReleaseAt(Vec2 device) {
    Send(InputEvent::Pointer(EInputType::PointerUp, device));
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
    return Press(path) && Release(path);
}

bool TestDriver::Drag(std::string_view from, std::string_view to, int steps) {
    if (!Touchable(from)) return false;
    const auto target = DevicePoint(to);
    if (!Find(to) || !target) {
        _error = Message("no node at ", to, "");
        return false;
    }
    const Vec2 start = *DevicePoint(from);
    PressAt(start);
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i)
        MoveTo(Vec2::Lerp(start, *target, static_cast<float>(i) / static_cast<float>(steps)));
    ReleaseAt(*target);
    return true;
}

void TestDriver::RunFrames(int count) {
    _app.RunFrames(count);
}

bool TestDriver::RunUntil(const std::function<bool()>& condition, int maxFrames) {
    return _app.RunUntil(condition, maxFrames);
}

bool TestDriver::SaveFramePng(const std::filesystem::path& file, int width, int height) {
    auto frame = _render(width, height, _error);
    if (!frame) return false;
    return WritePngFile(file, *frame, _error);
}

} // namespace Engine
