/*
 * Keeps one hole rectangle in the node's own space, which hit-testing, caption layout and drawing
 * all read. The hole either follows a target, refitted in every late update, or is a fixed
 * rectangle; setting or clearing it by hand drops the target, since the next update would
 * otherwise overwrite the change. Without a hole the whole area is dimmed and takes hits.
 */
#include "engine/ui/CutoutOverlay.h"

#include "engine/ui/Text.h"
#include "engine/ui/UIMath.h"

#include <algorithm>

namespace Engine {

namespace {
// Space between the hole and the caption, and the caption's margin from the overlay's sides.
constexpr float kCaptionGap = 28.0f;
constexpr float kCaptionMargin = 60.0f;
} // namespace

CutoutOverlay::CutoutOverlay() {
    SetColor(Color{0, 0, 0, 180});
}

void CutoutOverlay::FitHoleTo(Node& target, float padding) {
    _target = &target;
    _padding = padding;
    Refit();
}

void CutoutOverlay::SetHole(Rect local) {
    _target = NodeRef{};
    _hole = local;
    _hasHole = true;
}

void CutoutOverlay::ClearHole() {
    _target = NodeRef{};
    _hasHole = false;
}

void CutoutOverlay::SetCaption(std::string text, bool above) {
    _caption = std::move(text);
    _above = above;
}

void CutoutOverlay::Refit() {
    Node* target = _target.Get();
    // Without a live target the hole is left untouched, which is how one given to SetHole survives
    // the updates.
    if (target == nullptr) return;
    // Through the screen, so the target may sit anywhere in the same canvas.
    const Rect screen = ScreenRect(*target);
    const Vec2 a = ScreenToLocal(GetNode(), screen.Min());
    const Vec2 b = ScreenToLocal(GetNode(), screen.Max());
    // The conversion can swap which corner is lower, so each axis is sorted before padding: y
    // values 300 and 200 with padding 16 give 184 to 316.
    const Vec2 min{std::min(a.x, b.x) - _padding, std::min(a.y, b.y) - _padding};
    const Vec2 max{std::max(a.x, b.x) + _padding, std::max(a.y, b.y) + _padding};
    _hole = Rect::FromCorners(min, max);
    _hasHole = true;
}

void CutoutOverlay::LateUpdate() {
    Refit();
}

Rect CutoutOverlay::CaptionBox() const {
    if (_caption.empty()) return {};
    const Rect area = GetNode().LocalRect();
    TextStyle style;
    style.size = _captionSize;
    style.language = Text::DefaultLanguage();
    const float width = area.width - 2.0f * kCaptionMargin;
    const float height = Text::MeasureString(_caption, style, {width, 0.0f}).size.y + _captionSize * 0.5f;
    // With no hole, a zero-height strip at mid-height stands in, so the caption sits just above or
    // below the middle.
    const Rect hole = _hasHole ? _hole : Rect{area.x, area.y + area.height * 0.5f, area.width, 0.0f};
    // Node space has y up: "above" is past the hole's top edge.
    const float y = _above ? hole.y + hole.height + kCaptionGap : hole.y - kCaptionGap - height;
    // Staying inside the overlay wins over clearing the hole: in an area from 0 to 1000, a hole
    // top at 950 asks for y 978, but a box 100 high is held at 900.
    return {area.x + kCaptionMargin, std::clamp(y, area.y, area.y + area.height - height), width, height};
}

bool CutoutOverlay::IsRaycastLocationValid(Vec2 local) const {
    return !(_hasHole && _hole.Contains(local));
}

void CutoutOverlay::DrawGraphic(const DrawContext& context) {
    const Rect area = GetNode().LocalRect();
    const Color dim = GetColor() * Tint();
    if (!_hasHole) {
        context.Quad(nullptr, {}, area, dim);
    } else {
        // A padded hole can reach past the overlay's edge; uncut, it would give some bands
        // negative sizes.
        const Rect hole = _hole.Intersect(area);
        const float holeTop = hole.y + hole.height;
        const float areaTop = area.y + area.height;
        // Four bands around the hole: below, above, then left and right of it.
        context.Quad(nullptr, {}, {area.x, area.y, area.width, hole.y - area.y}, dim);
        context.Quad(nullptr, {}, {area.x, holeTop, area.width, areaTop - holeTop}, dim);
        // The side bands are only as tall as the hole, so no translucent bands overlap and darken
        // twice.
        context.Quad(nullptr, {}, {area.x, hole.y, hole.x - area.x, hole.height}, dim);
        context.Quad(nullptr, {},
                     {hole.x + hole.width, hole.y, area.x + area.width - hole.x - hole.width, hole.height},
                     dim);
    }
    if (_caption.empty()) return;
    TextStyle style;
    style.size = _captionSize * context.DeviceScale();
    style.color = _captionColor.WithAlpha(Alpha() * context.alpha);
    style.language = Text::DefaultLanguage();
    context.list.Text(_caption, context.DeviceRect(CaptionBox()), style);
}

} // namespace Engine
