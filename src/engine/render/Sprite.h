// A sprite: a region of an image (a whole picture, or one cell of an atlas) with a pivot.
#pragma once

#include "engine/render/Image.h"
#include "engine/render/Types.h"

#include <string>

namespace Engine {

// A 9-slice sprite's borders in image pixels: the corners keep their size when the sprite stretches.
struct SpriteBorder {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    bool Empty() const { return left <= 0.0f && top <= 0.0f && right <= 0.0f && bottom <= 0.0f; }
    bool operator==(const SpriteBorder&) const = default;
};

struct Sprite {
    ImagePtr image;
    // Region of the image in pixels; an empty region means the whole image.
    Rect source;
    // Pivot as a fraction of the region, (0,0) top-left, (0.5,0.5) the centre.
    Vec2 pivot{0.5f, 0.5f};
    // How many image pixels make one world unit when the sprite is drawn in the battle field.
    float pixelsPerUnit = 100.0f;
    std::string name;
    // Stored with the sprite in its pack; a sliced image view uses it unless given borders of its own.
    SpriteBorder border{};

    bool Valid() const { return image && image->Width() > 0 && image->Height() > 0; }
    // The region actually used: `source`, or the whole image when `source` is empty.
    Rect Region() const {
        if (!source.Empty() || !image) return source;
        return {0, 0, static_cast<float>(image->Width()), static_cast<float>(image->Height())};
    }
    Vec2 Size() const { return Region().Size(); }
};

} // namespace Engine
