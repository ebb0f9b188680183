/*
 * Recomputes every child's place from its running index, so hidden or non-rect children leave no
 * gap.
 */
#include "engine/ui/GridLayout.h"

#include "engine/object/Node.h"

#include <algorithm>

namespace Engine {

void GridLayout::Arrange() {
    Node& node = GetNode();
    int columns = _columns;
    if (columns == 0) {
        const float width = node.RectSize().x - _left;
        // The last column needs no gap after it, hence the extra spacing: width 320, cells 100 and
        // spacing 10 give 330 / 110 = 3 columns.
        columns =
            std::max(1, static_cast<int>((width + _spacing.x) / std::max(1.0f, _cellSize.x + _spacing.x)));
    }
    int index = 0;
    for (Node* child : node.Children()) {
        if (!child->ActiveSelf() || !child->IsRect()) continue;
        const int row = index / columns;
        const int column = index % columns;
        child->Place({0, 1}, {0, 1}, _cellSize,
                     {_left + static_cast<float>(column) * (_cellSize.x + _spacing.x),
                      -_top - static_cast<float>(row) * (_cellSize.y + _spacing.y)});
        ++index;
    }
}

} // namespace Engine
