// Plain value types shared by the engine and the platforms: points, colours, rectangles and 2D affine maps.
// Screen space is the 1080 x 1920 reference canvas, x to the right and y downwards.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Engine {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float ax, float ay) : x(ax), y(ay) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2& operator+=(Vec2 o) { return *this = *this + o; }
    constexpr Vec2& operator-=(Vec2 o) { return *this = *this - o; }
    constexpr bool operator==(const Vec2&) const = default;

    float Length() const { return std::sqrt(x * x + y * y); }
    static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
};

// Component-wise product, used for scales.
constexpr Vec2 Scale(Vec2 a, Vec2 b) {
    return {a.x * b.x, a.y * b.y};
}

// Linear 8-bit-per-channel colour with straight (not premultiplied) alpha.
struct Color {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    std::uint8_t a = 255;

    constexpr bool operator==(const Color&) const = default;

    static constexpr Color White() { return {255, 255, 255, 255}; }
    static constexpr Color Black() { return {0, 0, 0, 255}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Rgb(std::uint32_t rgb, std::uint8_t alpha = 255) {
        return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                static_cast<std::uint8_t>(rgb), alpha};
    }

    // The same colour with its alpha multiplied by `alpha` (0..1).
    constexpr Color WithAlpha(float alpha) const {
        const float scaled = static_cast<float>(a) * std::clamp(alpha, 0.0f, 1.0f);
        // Never negative, so adding a half and cutting rounds (lround is not constexpr).
        return {r, g, b, static_cast<std::uint8_t>(scaled + 0.5f)}; // NOLINT(bugprone-incorrect-roundings)
    }
    // Channel-wise product, the way tints combine.
    constexpr Color operator*(Color o) const {
        auto mul = [](std::uint8_t p, std::uint8_t q) {
            return static_cast<std::uint8_t>((static_cast<unsigned>(p) * q + 127u) / 255u);
        };
        return {mul(r, o.r), mul(g, o.g), mul(b, o.b), mul(a, o.a)};
    }
    static constexpr Color Lerp(Color p, Color q, float t) {
        auto mix = [t](std::uint8_t u, std::uint8_t v) {
            const float mixed = static_cast<float>(u) + (static_cast<float>(v) - u) * t;
            // Between two channels, never negative: adding a half and cutting rounds.
            return static_cast<std::uint8_t>(mixed + 0.5f); // NOLINT(bugprone-incorrect-roundings)
        };
        return {mix(p.r, q.r), mix(p.g, q.g), mix(p.b, q.b), mix(p.a, q.a)};
    }
};

// Axis-aligned rectangle: position of its top-left corner and its size.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr bool operator==(const Rect&) const = default;

    static constexpr Rect FromCorners(Vec2 min, Vec2 max) {
        return {min.x, min.y, max.x - min.x, max.y - min.y};
    }
    constexpr Vec2 Min() const { return {x, y}; }
    constexpr Vec2 Max() const { return {x + width, y + height}; }
    constexpr Vec2 Size() const { return {width, height}; }
    constexpr Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr bool Empty() const { return width <= 0.0f || height <= 0.0f; }
    // Half-open, so neighbouring rectangles never both contain a point on their shared edge.
    constexpr bool Contains(Vec2 p) const {
        return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
    }

    constexpr Rect Intersect(const Rect& o) const {
        const float left = std::max(x, o.x);
        const float top = std::max(y, o.y);
        const float right = std::min(x + width, o.x + o.width);
        const float bottom = std::min(y + height, o.y + o.height);
        return {left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
    }
};

// A 2D affine map: p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Affine {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;

    static Affine Translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    // Rotation by `degrees`, counter-clockwise in a y-up space (clockwise on a y-down screen).
    static Affine Rotation(float degrees) {
        const float r = degrees * 3.14159265358979f / 180.0f;
        const float cs = std::cos(r);
        const float sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }
    static Affine Scaling(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    // Translation, then rotation, then scale applied to a local point (the usual node order).
    static Affine TRS(Vec2 t, float degrees, Vec2 s) {
        return Translation(t) * Rotation(degrees) * Scaling(s);
    }

    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }

    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Affine Inverse() const {
        const float det = a * d - b * c;
        if (det == 0.0f) return {};
        const float id = 1.0f / det;
        const float na = d * id, nb = -b * id, nc = -c * id, nd = a * id;
        return {na, nb, nc, nd, -(na * tx + nc * ty), -(nb * tx + nd * ty)};
    }
};

} // namespace Engine
