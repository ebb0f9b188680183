// A sprite in the world (battle field): drawn at the node with its pivot, sized by its pixels per unit
// (or a given size), tinted by its colour and its material's colour properties.
#pragma once

#include "engine/render/Drawable.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"

#include <optional>

namespace Engine {

class SpriteRenderer : public Drawable {
public:
    const Sprite& GetSprite() const { return _sprite; }
    void SetSprite(Sprite sprite) { _sprite = std::move(sprite); }
    Color GetColor() const { return _color; }
    void SetColor(Color color) { _color = color; }
    bool FlipX() const { return _flipX; }
    void SetFlipX(bool flip) { _flipX = flip; }
    // Draws the sprite this size in world units instead of by its pixels per unit.
    void SetSize(Vec2 size) { _size = size; }
    void ClearSize() { _size.reset(); }
    // The drawn size in world units.
    Vec2 Size() const;
    Material& GetMaterial() { return _material; }
    const Material& GetMaterial() const { return _material; }
    void SetBlend(EBlend blend) { _blend = blend; }

    void Draw(const DrawContext& context) override;

private:
    Sprite _sprite;
    Color _color = Color::White();
    bool _flipX = false;
    std::optional<Vec2> _size;
    Material _material;
    EBlend _blend = EBlend::Alpha;
};

} // namespace Engine
