// What the engine needs from a renderer: draw a frame's list and measure text for layout.
#pragma once

#include "engine/render/DrawList.h"

#include <string_view>

namespace Engine {

struct TextMetrics {
    Vec2 size;              // of the laid-out block, in reference pixels
    int lines = 0;          // number of lines after wrapping (and cutting)
    bool truncated = false; // lines were cut to fit the box's height (style.ellipsis)
};

class IRenderer {
public:
    virtual ~IRenderer() = default;

    // Draws the list into the frame that the platform presents next. The list, and the images its
    // commands hold, stay valid only for the call.
    virtual void Submit(const DrawList& list) = 0;

    // Size of `text` laid out at `style` in a box of `box` reference pixels: lines break at box.x when
    // `style.wrap` is set (box.x 0: no limit); with `style.ellipsis` lines past box.y are cut (box.y 0:
    // no limit). Measured with the real font at reference size, exactly as Submit lays it out.
    virtual TextMetrics MeasureText(std::string_view text, const TextStyle& style, Vec2 box) = 0;
};

} // namespace Engine
