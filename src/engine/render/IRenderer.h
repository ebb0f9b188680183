// What the engine needs from a renderer: draw a frame's list and measure text for layout.
#pragma once

#include "engine/render/DrawList.h"

#include <string_view>

namespace Engine {

struct TextMetrics {
    Vec2 size;     // of the laid-out block, in reference pixels
    int lines = 0; // number of lines after wrapping
};

class IRenderer {
public:
    virtual ~IRenderer() = default;

    // Draws the list into the frame that the platform presents next. The list, and the images its
    // commands hold, stay valid only for the call.
    virtual void Submit(const DrawList& list) = 0;

    // Size of `text` laid out at `style` (its size, wrap and language), breaking lines at `wrapWidth`
    // when `style.wrap` is set. Used for fitting captions and boxes; must agree with what Submit draws.
    virtual TextMetrics MeasureText(std::string_view text, const TextStyle& style, float wrapWidth) = 0;
};

// A font-free estimate with the same rules a real renderer follows (greedy word wrap, '\n' breaks,
// line height 1.25 x size; Latin glyphs half an em wide, Hangul/Han/kana a full em). The headless
// renderer measures with it so layouts are deterministic without fonts.
TextMetrics EstimateTextMetrics(std::string_view text, const TextStyle& style, float wrapWidth);

} // namespace Engine
