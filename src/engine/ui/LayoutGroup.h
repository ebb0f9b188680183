// Layout helpers for screens built in code: a row or a column of the active rect children of a node
// (their own sizes, spacing between them, padding inside the node, aligned across), and a fitter that
// sizes a node to its content (a layout group's children, or a text's laid-out size).
#pragma once

#include "engine/object/Component.h"
#include "engine/render/Types.h"

namespace Engine {

enum class ELayoutAxis : std::uint8_t { Horizontal, Vertical };

class LayoutGroup : public Component {
public:
    explicit LayoutGroup(ELayoutAxis axis = ELayoutAxis::Vertical) : _axis(axis) {}

    ELayoutAxis Axis() const { return _axis; }
    void SetAxis(ELayoutAxis axis) { _axis = axis; }
    void SetSpacing(float spacing) { _spacing = spacing; }
    void SetPadding(float left, float right, float top, float bottom) {
        _padLeft = left;
        _padRight = right;
        _padTop = top;
        _padBottom = bottom;
    }
    // Where children sit across the axis: 0 left (or top), 0.5 centred, 1 right (or bottom).
    void SetCrossAlignment(float alignment) { _align = alignment; }
    // Children take the node's whole inner size across the axis.
    void SetStretchAcross(bool stretch) { _stretch = stretch; }

    // The size that holds every child with the spacing and padding.
    Vec2 PreferredSize() const;
    // Lays the children out now (the loop does it every frame).
    void Arrange();

protected:
    void LateUpdate() override { Arrange(); }

private:
    ELayoutAxis _axis;
    float _spacing = 0.0f;
    float _padLeft = 0.0f, _padRight = 0.0f, _padTop = 0.0f, _padBottom = 0.0f;
    float _align = 0.0f;
    bool _stretch = false;
};

// A row, left to right.
class HorizontalLayoutGroup : public LayoutGroup {
public:
    HorizontalLayoutGroup() : LayoutGroup(ELayoutAxis::Horizontal) {}
};

// A column, top down.
class VerticalLayoutGroup : public LayoutGroup {
public:
    VerticalLayoutGroup() : LayoutGroup(ELayoutAxis::Vertical) {}
};

// Sizes its node to the content: the layout group on the node, else the text on it (a horizontal fit
// lays the text out on one line; a vertical one wraps it at the node's width). The node should not be
// stretched along a fitted axis.
class ContentSizeFitter : public Component {
public:
    void SetFit(bool horizontal, bool vertical) {
        _horizontal = horizontal;
        _vertical = vertical;
    }
    void Fit();

protected:
    void LateUpdate() override { Fit(); }

private:
    bool _horizontal = false;
    bool _vertical = true;
};

} // namespace Engine
