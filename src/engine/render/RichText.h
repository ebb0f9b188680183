// Colour spans inside a text: "<color=#RRGGBB>gold</color>" (or #RRGGBBAA), nestable. Anything else in
// angle brackets stays as written, so a stray "<" in a translation is shown, not eaten.
#pragma once

#include "engine/render/Types.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// Bytes [begin, end) of the plain text are drawn in `color` (its alpha multiplies the text's).
struct ColorSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    Color color;
};

struct RichText {
    std::string plain;
    std::vector<ColorSpan> spans; // in order, not overlapping; the innermost colour wins
};

RichText ParseRichText(std::string_view markup);

} // namespace Engine
