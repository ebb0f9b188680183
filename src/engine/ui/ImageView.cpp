#include "engine/ui/ImageView.h"

#include "engine/object/Node.h"

#include <algorithm>
#include <cmath>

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
        if (_fillMethod == EFillMethod::Radial360 && _fillAmount < 1.0f) {
            DrawRadial(context, local, source, colors);
            return;
        }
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

void ImageView::DrawRadial(const DrawContext& context, Rect local, Rect source,
                           const std::array<Color, 4>& colors) {
    const ImagePtr& image = _sprite.Valid() ? _sprite.image : nullptr;
    if (image && source.Empty())
        source = {0, 0, static_cast<float>(image->Width()), static_cast<float>(image->Height())};
    const Vec2 center = local.Center();
    const Vec2 half{local.width * 0.5f, local.height * 0.5f};
    // Where a hand at `degrees` clockwise from straight up meets the rectangle's edge.
    const auto edge = [&](float degrees) {
        const float radians = degrees * 3.14159265f / 180.0f;
        const Vec2 d{std::sin(radians), std::cos(radians)};
        const float sx = std::fabs(d.x) > 1e-6f ? half.x / std::fabs(d.x) : 1e30f;
        const float sy = std::fabs(d.y) > 1e-6f ? half.y / std::fabs(d.y) : 1e30f;
        return center + d * std::min(sx, sy);
    };
    // Node space to the image's pixels (y down) and to the corner colours' gradient.
    const auto sourceAt = [&](Vec2 p) {
        const float u = local.width > 0.0f ? (p.x - local.x) / local.width : 0.0f;
        const float v = local.height > 0.0f ? (p.y - local.y) / local.height : 0.0f;
        return Vec2{source.x + u * source.width, source.y + (1.0f - v) * source.height};
    };
    const auto colorAt = [&](Vec2 p) {
        const float u = local.width > 0.0f ? (p.x - local.x) / local.width : 0.0f;
        const float v = local.height > 0.0f ? (p.y - local.y) / local.height : 0.0f;
        return Color::Lerp(Color::Lerp(colors[0], colors[3], u), Color::Lerp(colors[1], colors[2], u), v);
    };
    // A fan of triangles from the centre: one from the top edge's middle to the first corner, one per
    // corner to the next, the last ending where the hand meets the edge.
    const float sweep = std::clamp(_fillAmount, 0.0f, 1.0f) * 360.0f;
    const Vec2 corners[4] = {{local.x + local.width, local.y + local.height},
                             {local.x + local.width, local.y},
                             {local.x, local.y},
                             {local.x, local.y + local.height}};
    // The corners come at these angles, clockwise from up.
    const float cornerAngle[4] = {std::atan2(half.x, half.y) * 180.0f / 3.14159265f,
                                  180.0f - std::atan2(half.x, half.y) * 180.0f / 3.14159265f,
                                  180.0f + std::atan2(half.x, half.y) * 180.0f / 3.14159265f,
                                  360.0f - std::atan2(half.x, half.y) * 180.0f / 3.14159265f};
    float from = 0.0f;
    Vec2 start = edge(0.0f);
    for (int side = 0; side <= 4 && from < sweep; ++side) {
        const float to = side < 4 ? std::min(cornerAngle[side], sweep) : sweep;
        const Vec2 end = side < 4 && to == cornerAngle[side] ? corners[side] : edge(to);
        if (to > from) {
            const std::array<Vec2, 4> piece{center, start, end, end};
            context.Piece(image, piece, {sourceAt(center), sourceAt(start), sourceAt(end), sourceAt(end)},
                          {colorAt(center), colorAt(start), colorAt(end), colorAt(end)});
        }
        from = to;
        start = end;
    }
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
