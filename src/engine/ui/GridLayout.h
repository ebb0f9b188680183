// Arranges the active children of a rect node in a grid of equal cells, row by row from the top-left.
#pragma once

#include "engine/object/Component.h"
#include "engine/render/Types.h"

namespace Engine {

class GridLayout : public Component {
public:
    Vec2 CellSize() const { return _cellSize; }
    void SetCellSize(Vec2 size) { _cellSize = size; }
    void SetSpacing(Vec2 spacing) { _spacing = spacing; }
    // Space from the node's left and top edges.
    void SetPadding(float left, float top) {
        _left = left;
        _top = top;
    }
    // A fixed number of columns; 0 fits as many as the width allows.
    void SetColumns(int columns) { _columns = columns < 0 ? 0 : columns; }
    // Lays the children out now (the loop does it every frame).
    void Arrange();

protected:
    void LateUpdate() override { Arrange(); }

private:
    Vec2 _cellSize{100.0f, 100.0f};
    Vec2 _spacing;
    float _left = 0.0f;
    float _top = 0.0f;
    int _columns = 0;
};

} // namespace Engine
