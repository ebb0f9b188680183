/*
 * Paints small pictures pixel by pixel into images that start fully clear, then wraps each in a
 * named sprite. Shapes are worked out as a coverage from 0 to 1 at pixel centres, hence the 0.5
 * added to each x and y, and that coverage gives the soft edges. Most pictures lay their shapes
 * down through one blending step, where a later shape covers an earlier one, so the order of the
 * calls matters. The soft dot writes its pixels directly.
 */
#include "gallery/GalleryArt.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Engine::GalleryArt {

namespace {

// Coverage of a rounded rectangle at a pixel centre, with one pixel of soft edge.
float RoundedCoverage(float x, float y, float w, float h, float radius) {
    // Clamping finds the nearest point of the rectangle shrunk by the radius, and the distance to
    // it decides the coverage. In a 48 by 48 box with radius 14, (0.5, 24) is 13.5 away and fully
    // covered, while the corner (0.5, 0.5) is about 19.1 away and empty. The radius may not exceed
    // half of either side, or the clamp bounds cross.
    const float cx = std::clamp(x, radius, w - radius);
    const float cy = std::clamp(y, radius, h - radius);
    const float d = std::hypot(x - cx, y - cy);
    return std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
}

Sprite Make(std::shared_ptr<Image> image, const char* name) {
    Sprite sprite;
    sprite.image = std::move(image);
    sprite.name = name;
    return sprite;
}

void Blend(Image& image, int x, int y, Color c, float coverage) {
    // Without coverage the pixel keeps exactly what it had.
    if (coverage <= 0.0f) return;
    const Color under = image.PixelAt(x, y);
    const float a = coverage * static_cast<float>(c.a) / 255.0f;
    const auto mix = [a](std::uint8_t top, std::uint8_t bottom) {
        // The cast cuts off fractions, so the added 0.5 rounds to the nearest value.
        return static_cast<std::uint8_t>(static_cast<float>(top) * a +
                                         static_cast<float>(bottom) * (1.0f - a) + 0.5f);
    };
    const float outA = a + static_cast<float>(under.a) / 255.0f * (1.0f - a);
    image.SetPixel(x, y,
                   {mix(c.r, under.r), mix(c.g, under.g), mix(c.b, under.b),
                    static_cast<std::uint8_t>(outA * 255.0f + 0.5f)});
}

} // namespace

Sprite Panel() {
    constexpr int kSize = 48;
    auto image = Image::Filled(kSize, kSize, Color::Clear(), "GalleryPanel");
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float py = static_cast<float>(y) + 0.5f;
            const float outer = RoundedCoverage(px, py, kSize, kSize, 14.0f);
            // The inner shape is inset by 3 px and its radius drops from 14 to 11, which keeps the
            // rim equally wide round the corners.
            const float inner = RoundedCoverage(px - 3.0f, py - 3.0f, kSize - 6.0f, kSize - 6.0f, 11.0f);
            Blend(*image, x, y, Color{255, 255, 255, 255}, outer);
            Blend(*image, x, y, Color{215, 222, 230, 255}, inner);
        }
    }
    return Make(std::move(image), "GalleryPanel");
}

Sprite Figure(Color body, Color head) {
    constexpr int kWidth = 64;
    constexpr int kHeight = 96;
    auto image = Image::Filled(kWidth, kHeight, Color::Clear(), "GalleryFigure");
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float py = static_cast<float>(y) + 0.5f;
            // The head is a disc of radius 15 with a soft edge, ending near y 37, just above the
            // body's top at y 40.
            const float headCover = std::clamp(15.5f - std::hypot(px - 32.0f, py - 22.0f), 0.0f, 1.0f);
            const float bodyCover = RoundedCoverage(px - 10.0f, py - 40.0f, 44.0f, 54.0f, 14.0f);
            Blend(*image, x, y, body, bodyCover);
            Blend(*image, x, y, head, headCover);
        }
    }
    Sprite sprite = Make(std::move(image), "GalleryFigure");
    sprite.pivot = {0.5f, 1.0f}; // standing on its feet
    // At 90 pixels per unit the 96-pixel figure stands about 1.07 world units tall.
    sprite.pixelsPerUnit = 90.0f;
    return sprite;
}

Sprite SoftDot() {
    constexpr int kSize = 32;
    auto image = Image::Filled(kSize, kSize, Color::Clear(), "GallerySoftDot");
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float d =
                std::hypot(static_cast<float>(x) + 0.5f - 16.0f, static_cast<float>(y) + 0.5f - 16.0f) /
                16.0f;
            const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            // Squaring makes the fade steeper near the middle: halfway out, a is 0.5 and the alpha
            // 63.
            image->SetPixel(x, y, Color{255, 255, 255, static_cast<std::uint8_t>(a * a * 255.0f)});
        }
    }
    return Make(std::move(image), "GallerySoftDot");
}

Sprite Check() {
    constexpr int kSize = 40;
    auto image = Image::Filled(kSize, kSize, Color::Clear(), "GalleryCheck");
    // Two strokes: down-right from (9, 20) to (17, 29), then up-right to (32, 11).
    const auto stroke = [&](float ax, float ay, float bx, float by) {
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const float px = static_cast<float>(x) + 0.5f;
                const float py = static_cast<float>(y) + 0.5f;
                // Projects the pixel onto the stroke's line and clamps to the segment, so the ends
                // come out round. The two end points must differ, or this divides by zero.
                const float t = std::clamp(((px - ax) * (bx - ax) + (py - ay) * (by - ay)) /
                                               ((bx - ax) * (bx - ax) + (by - ay) * (by - ay)),
                                           0.0f, 1.0f);
                const float d = std::hypot(px - (ax + (bx - ax) * t), py - (ay + (by - ay) * t));
                // Full up to 2.5 px from the line and gone at 3.5, so a stroke is about 6 px wide.
                Blend(*image, x, y, Color::White(), std::clamp(3.5f - d, 0.0f, 1.0f));
            }
        }
    };
    stroke(9, 20, 17, 29);
    stroke(17, 29, 32, 11);
    return Make(std::move(image), "GalleryCheck");
}

} // namespace Engine::GalleryArt
