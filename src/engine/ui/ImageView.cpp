#include "engine/ui/ImageView.h"

#include "engine/object/Node.h"

#include <algorithm>

namespace Engine {

void ImageView::SetFillAmount(float amount) {
    _fillAmount = std::clamp(amount, 0.0f, 1.0f);
}

void ImageView::SetNativeSize() {
    if (!_sprite.Valid()) return;
    Node& node = GetNode();
    node.SetAnchors(node.AnchorMin(), node.AnchorMin());
    node.SetSizeDelta(_sprite.Size());
}

Rect ImageView::DrawnRect() const {
    Rect local = GetNode().LocalRect();
    if (!_preserveAspect || !_sprite.Valid() || local.Empty()) return local;
    const Vec2 size = _sprite.Size();
    const float spriteAspect = size.x / size.y;
    const float rectAspect = local.width / local.height;
    // Fit inside, centred on the pivot's share of the spare room, as a letterbox.
    if (spriteAspect > rectAspect) {
        const float height = local.width / spriteAspect;
        local.y += (local.height - height) * GetNode().Pivot().y;
        local.height = height;
    } else {
        const float width = local.height * spriteAspect;
        local.x += (local.width - width) * GetNode().Pivot().x;
        local.width = width;
    }
    return local;
}

void ImageView::DrawGraphic(const DrawContext& context) {
    Rect local = DrawnRect();
    if (local.Empty()) return;
    const ImagePtr& image = _sprite.Valid() ? _sprite.image : nullptr;
    Rect source = _sprite.Valid() ? _sprite.Region() : Rect{};
    auto colors = CornerColors(local);

    if (_type == EImageType::Sliced && image) {
        DrawSliced(context, local, colors);
        return;
    }
    if (_type == EImageType::Filled) {
        if (_fillAmount <= 0.0f) return;
        // The corner colours of the cut edge follow the gradient across the whole picture.
        if (_fillMethod == EFillMethod::Horizontal) {
            const float t = _fillAmount;
            colors[2] = Color::Lerp(colors[1], colors[2], t);
            colors[3] = Color::Lerp(colors[0], colors[3], t);
            local.width *= t;
            source.width *= t;
        } else {
            const float t = _fillAmount;
            colors[1] = Color::Lerp(colors[0], colors[1], t);
            colors[2] = Color::Lerp(colors[3], colors[2], t);
            // Source rows run top-down: keep the bottom part.
            source.y += source.height * (1.0f - t);
            source.height *= t;
            local.height *= t;
        }
    }
    context.Quad(image, source, local, colors);
}

void ImageView::DrawSliced(const DrawContext& context, Rect local, const std::array<Color, 4>& colors) {
    // Borders of its own, else those stored with the sprite.
    const bool own = _border[0] > 0.0f || _border[1] > 0.0f || _border[2] > 0.0f || _border[3] > 0.0f;
    const SpriteBorder& stored = _sprite.border;
    const std::array<float, 4> b =
        own ? _border : std::array<float, 4>{stored.left, stored.bottom, stored.right, stored.top};
    const Rect src = _sprite.Region();
    const float left = std::min(b[0], local.width * 0.5f);
    const float right = std::min(b[2], local.width * 0.5f);
    const float bottom = std::min(b[1], local.height * 0.5f);
    const float top = std::min(b[3], local.height * 0.5f);
    // Columns and rows in node space (y up) and in source pixels (y down).
    const float xs[4] = {local.x, local.x + left, local.x + local.width - right, local.x + local.width};
    const float ys[4] = {local.y, local.y + bottom, local.y + local.height - top, local.y + local.height};
    const float sx[4] = {src.x, src.x + b[0], src.x + src.width - b[2], src.x + src.width};
    const float sy[4] = {src.y + src.height, src.y + src.height - b[1], src.y + b[3], src.y};
    // The tint across the whole rectangle, so a gradient runs smoothly over the nine pieces.
    const auto tintAt = [&](float x, float y) {
        const float u = local.width > 0.0f ? (x - local.x) / local.width : 0.0f;
        const float v = local.height > 0.0f ? (y - local.y) / local.height : 0.0f;
        return Color::Lerp(Color::Lerp(colors[0], colors[3], u), Color::Lerp(colors[1], colors[2], u), v);
    };
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const Rect piece{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
            if (piece.width <= 0.0f || piece.height <= 0.0f) continue;
            const Rect source{sx[col], sy[row + 1], sx[col + 1] - sx[col], sy[row] - sy[row + 1]};
            const Vec2 lo = piece.Min();
            const Vec2 hi = piece.Max();
            context.Quad(_sprite.image, source, piece,
                         {tintAt(lo.x, lo.y), tintAt(lo.x, hi.y), tintAt(hi.x, hi.y), tintAt(hi.x, lo.y)});
        }
    }
}

} // namespace Engine
