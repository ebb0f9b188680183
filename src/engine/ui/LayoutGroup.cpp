/*
 * Lays the active rect children of a node out in a row or column, and sizes a node to its content.
 * PreferredSize and Arrange walk the same LaidOut list with the same axis, spacing and padding, so
 * the measured box matches what the children take up. Fit gets its size from PreferredSize, or
 * from text metrics, and writes only the node's size delta, while Arrange reads the node's
 * rectangle.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/object/Node.h"
#include "engine/ui/Text.h"

#include <algorithm>

namespace Engine {

namespace {

std::vector<Node*> LaidOut(const Node& node) {
    std::vector<Node*> children;
    for (Node* child : node.Children()) {
        if (child->ActiveSelf() && child->IsRect()) children.push_back(child);
    }
    return children;
}

} // namespace

Vec2 LayoutGroup::PreferredSize() const {
    const bool row = _axis == ELayoutAxis::Horizontal;
    float along = 0.0f;
    float across = 0.0f;
    const std::vector<Node*> children = LaidOut(GetNode());
    for (const Node* child : children) {
        const Vec2 size = child->SizeDelta();
        along += row ? size.x : size.y;
        across = std::max(across, row ? size.y : size.x);
    }
    // Spacing goes between children only: widths 50 and 30 with spacing 10 give 90, and an empty
    // group measures as its padding alone.
    if (children.size() > 1) along += _spacing * static_cast<float>(children.size() - 1);
    const Vec2 content = row ? Vec2{along, across} : Vec2{across, along};
    return {content.x + _padLeft + _padRight, content.y + _padTop + _padBottom};
}

void LayoutGroup::Arrange() {
    Node& node = GetNode();
    if (!node.IsRect()) return;
    const bool row = _axis == ELayoutAxis::Horizontal;
    const Vec2 inner{node.RectSize().x - _padLeft - _padRight, node.RectSize().y - _padTop - _padBottom};
    float at = 0.0f;
    for (Node* child : LaidOut(node)) {
        // Children keep their own size along the axis; a stretched one is given its size delta.
        Vec2 size = child->SizeDelta();
        if (_stretch) (row ? size.y : size.x) = row ? inner.y : inner.x;
        // An inner height of 100 and a child 40 high leave 60 free, so an alignment of 0.5 starts
        // the child 30 down. A child larger than the inner size makes this negative and overhangs.
        const float free = row ? inner.y - size.y : inner.x - size.x;
        const float cross = free * _align;
        // Top-left corner placement, y measured down from the top edge.
        const Vec2 position =
            row ? Vec2{_padLeft + at, -_padTop - cross} : Vec2{_padLeft + cross, -_padTop - at};
        child->Place({0, 1}, {0, 1}, size, position);
        at += (row ? size.x : size.y) + _spacing;
    }
}

void ContentSizeFitter::Fit() {
    Node& node = GetNode();
    if (!node.IsRect() || (!_horizontal && !_vertical)) return;
    Vec2 size = node.SizeDelta();
    Vec2 wanted = size;
    if (const LayoutGroup* group = node.GetComponent<LayoutGroup>()) {
        wanted = group->PreferredSize();
    } else if (const Text* text = node.GetComponent<Text>()) {
        TextStyle style = text->EffectiveStyle();
        if (_horizontal) style.wrap = false;
        // Measured unbounded, so the box never cuts what it is being sized to.
        style.ellipsis = false;
        // A zero width means no limit, used when the width itself is being fitted; otherwise the
        // text wraps at the node's present width.
        const TextMetrics metrics =
            Text::MeasureString(text->GetText(), style, {_horizontal ? 0.0f : node.RectSize().x, 0.0f});
        wanted = metrics.size;
    } else {
        return;
    }
    if (_horizontal) size.x = wanted.x;
    if (_vertical) size.y = wanted.y;
    node.SetSizeDelta(size);
}

} // namespace Engine
