// Base of every component that draws: UI graphics, sprites, particles, skeletons. The render system
// calls Draw once a frame for each live drawable, with a map from the node's space to device pixels.
#pragma once

#include "engine/object/Component.h"
#include "engine/render/DrawList.h"
#include "engine/render/Sprite.h"

namespace Engine {

class IRenderer;

struct DrawContext {
    DrawList& list;
    // Node space (world units or canvas pixels, y up) to device pixels (reference canvas, y down).
    Affine toDevice;
    // Product of the enclosing canvas groups' alphas.
    float alpha = 1.0f;
    // For text measurement; null when the loop runs without a platform.
    IRenderer* renderer = nullptr;

    // A region of `image` (or a plain quad when null) over the node-space rectangle `local`; corner
    // colours bottom-left, top-left, top-right, bottom-right as in Node::WorldCorners.
    void Quad(const ImagePtr& image, Rect source, Rect local, const std::array<Color, 4>& colors,
              EBlend blend = EBlend::Alpha) const;
    void Quad(const ImagePtr& image, Rect source, Rect local, Color color,
              EBlend blend = EBlend::Alpha) const {
        Quad(image, source, local, {color, color, color, color}, blend);
    }
    // A four-cornered piece (corners in node space, in order around it; two may be equal for a
    // triangle) showing the image's pixels at `sourcePoints`, in the corner colours.
    void Piece(const ImagePtr& image, const std::array<Vec2, 4>& corners,
               const std::array<Vec2, 4>& sourcePoints, const std::array<Color, 4>& colors,
               EBlend blend = EBlend::Alpha) const;
    // A sprite with its pivot at `localPosition`, sized in node units by `unitsPerPixel`.
    void SpriteAt(const Sprite& sprite, Vec2 localPosition, float unitsPerPixel, Color color,
                  EBlend blend = EBlend::Alpha, bool flipX = false) const;
    // The device-space bounds of a node-space rectangle.
    Rect DeviceRect(Rect local) const;
    // How many device pixels one node unit spans vertically (for text sizes under scaling).
    float DeviceScale() const;
};

class Drawable : public Component {
public:
    // World drawables are drawn in this order (low first), ties in hierarchy order. UI follows hierarchy.
    int SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }

    virtual void Draw(const DrawContext& context) = 0;

private:
    int _sortingOrder = 0;
};

} // namespace Engine
