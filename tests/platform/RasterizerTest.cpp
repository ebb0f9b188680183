// The software rasterizer on small framebuffers: blend arithmetic, which pixels a shape covers (edges
// shared without gaps or double cover), where a rotated or mirrored picture lands, filtering, clipping.
#include "platform/raster/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace Engine {
namespace {

// A framebuffer of w x h pixels in one colour (0xRRGGBB).
struct Frame {
    int width, height;
    std::vector<std::uint32_t> pixels;
    Rasterizer raster;
    Frame(int w, int h, std::uint32_t rgb = 0)
        : width(w), height(h), pixels(static_cast<std::size_t>(w * h), 0xFF000000u | rgb),
          raster(pixels.data(), w, h, w) {}
    std::uint32_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y * width + x)] & 0xFFFFFFu;
    }
    int Red(int x, int y) const { return static_cast<int>(At(x, y) >> 16); }
};

// A picture from straight RGBA pixels given as 0xRRGGBBAA words.
PixelImage Picture(int w, int h, const std::vector<std::uint32_t>& rgba) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t p : rgba) {
        bytes.push_back(static_cast<std::uint8_t>(p >> 24));
        bytes.push_back(static_cast<std::uint8_t>(p >> 16));
        bytes.push_back(static_cast<std::uint8_t>(p >> 8));
        bytes.push_back(static_cast<std::uint8_t>(p));
    }
    return PixelImage::FromStraight(bytes.data(), w, h, w * 4, PixelImage::EOrder::Rgba);
}

constexpr std::array<Color, 4> Same(Color c) {
    return {c, c, c, c};
}

TEST(RasterizerTest, FillsAndBlitsBlendAsStraightAlphaWould) {
    struct Case {
        const char* name;
        std::uint32_t background;
        Color color;
        EBlend blend;
        std::uint32_t expected; // within 1 per channel
    };
    const Case cases[] = {
        {.name = "opaque",
         .background = 0x102030,
         .color = Color::Rgb(0x2080F0),
         .blend = EBlend::Alpha,
         .expected = 0x2080F0},
        {.name = "half over black",
         .background = 0,
         .color = Color{255, 255, 255, 128},
         .blend = EBlend::Alpha,
         .expected = 0x808080},
        {.name = "half red over blue",
         .background = 0x0000FF,
         .color = Color{255, 0, 0, 128},
         .blend = EBlend::Alpha,
         .expected = 0x80007F},
        {.name = "clear",
         .background = 0x336699,
         .color = Color{255, 255, 255, 0},
         .blend = EBlend::Alpha,
         .expected = 0x336699},
        {.name = "additive saturates",
         .background = 0xF08010,
         .color = Color{128, 128, 128, 255},
         .blend = EBlend::Additive,
         .expected = 0xFFFF90},
        {.name = "additive by alpha",
         .background = 0x000000,
         .color = Color{200, 100, 0, 128},
         .blend = EBlend::Additive,
         .expected = 0x643200},
    };
    const auto near = [](std::uint32_t a, std::uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1)
                return false;
        }
        return true;
    };
    for (const Case& c : cases) {
        Frame fill(4, 4, c.background);
        fill.raster.Fill({1, 1, 3, 3}, c.color, c.blend);
        EXPECT_TRUE(near(fill.At(1, 1), c.expected)) << c.name << ": " << std::hex << fill.At(1, 1);
        EXPECT_EQ(fill.At(0, 0), c.background) << c.name << ": outside the rectangle";
        // The same colour as a white picture under a tint.
        Frame blit(4, 4, c.background);
        const PixelImage white = Picture(2, 2, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
        blit.raster.Blit(white, 1, 1, c.color, c.blend);
        EXPECT_TRUE(near(blit.At(2, 2), c.expected)) << c.name << " (blit): " << std::hex << blit.At(2, 2);
        EXPECT_EQ(blit.At(3, 3), c.background) << c.name;
    }
}

TEST(RasterizerTest, ABlitSkipsClearMarginsAndCopiesOpaqueInsidesAsBlendingWouldGive) {
    // 12 x 6: clear margins of different widths, an opaque run broken by a half-clear pixel, a clear
    // row and a clear hole inside; blitted over a patterned background, partly off the frame.
    const char* rows[] = {"..oooohooo..", "...hhhhh....", "............",
                          ".oooo.oooo..", "ohhhoooooooh", "..........oo"};
    std::vector<std::uint32_t> rgba;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 12; ++x) {
            const char c = rows[y][x];
            const std::uint32_t rgb = (0x30u + static_cast<std::uint32_t>(x * 17)) << 24 |
                                      static_cast<std::uint32_t>(200 - y * 20) << 16 | 0x90u << 8;
            rgba.push_back(c == '.' ? 0u : rgb | (c == 'o' ? 255u : 120u));
        }
    }
    const PixelImage image = Picture(12, 6, rgba);
    struct Case {
        const char* name;
        int x, y;
        Color tint;
        EBlend blend;
    };
    const Case cases[] = {
        {"plain", 3, 2, Color::White(), EBlend::Alpha},
        {"faded, cut at the left", -4, 1, Color{255, 255, 255, 140}, EBlend::Alpha},
        {"tinted, cut at the right and the bottom", 10, 6, Color{255, 120, 60, 255}, EBlend::Alpha},
        {"added, faded", 1, 0, Color{255, 255, 255, 200}, EBlend::Additive},
        {"added, tinted, cut at the top", 6, -3, Color{90, 200, 255, 255}, EBlend::Additive},
    };
    for (const Case& c : cases) {
        Frame blit(16, 10), stretch(16, 10);
        for (Frame* f : {&blit, &stretch})
            for (std::size_t i = 0; i < f->pixels.size(); ++i)
                f->pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
        blit.raster.Blit(image, c.x, c.y, c.tint, c.blend);
        // Drawn one to one through the filtered path, which blends every pixel of every row.
        stretch.raster.DrawUpright(&image, {0, 0, 12, 6},
                                   {static_cast<float>(c.x), static_cast<float>(c.y), 12, 6}, Same(c.tint),
                                   c.blend);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(blit.At(x, y), stretch.At(x, y)) << c.name << " at " << x << "," << y;
    }
}

TEST(RasterizerTest, ShapesMeetingAtAnEdgeShareNoPixelAndLeaveNoneOut) {
    // Half-alpha white: a pixel covered twice comes out brighter, one left out stays black.
    const Color half{255, 255, 255, 128};
    const float cuts[] = {0.0f, 3.3f, 7.5f, 10.5f, 14.7f, 20.0f};
    Frame upright(20, 4);
    for (std::size_t i = 0; i + 1 < std::size(cuts); ++i)
        upright.raster.DrawUpright(nullptr, {0, 0, 1, 1}, {cuts[i], 0, cuts[i + 1] - cuts[i], 4}, Same(half),
                                   EBlend::Alpha);
    // A trapezoid (drawn as two triangles) and a rotated square.
    Frame cut(20, 20);
    cut.raster.DrawQuad(nullptr, {}, {},
                        {Vec2{2.3f, 1.7f}, Vec2{17.6f, 3.1f}, Vec2{15.2f, 18.4f}, Vec2{4.1f, 12.9f}},
                        Same(half), EBlend::Alpha);
    Frame turned(20, 20);
    turned.raster.DrawQuad(nullptr, {}, {}, {Vec2{10, 1}, Vec2{19, 10}, Vec2{10, 19}, Vec2{1, 10}},
                           Same(half), EBlend::Alpha);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(upright.Red(x, 2), 128) << "column " << x;
    for (const Frame* frame : {&cut, &turned}) {
        int covered = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                const int red = frame->Red(x, y);
                EXPECT_TRUE(red == 0 || red == 128) << x << "," << y << ": " << red;
                covered += red == 128;
            }
        }
        EXPECT_GT(covered, 100);
    }
    // The turned square covers its centre and not its bounding box's corners.
    EXPECT_EQ(turned.Red(10, 10), 128);
    EXPECT_EQ(turned.Red(1, 1), 0);
}

TEST(RasterizerTest, PicturesLandTurnedAndMirroredAsTheirCornersSay) {
    // 2 x 2: red top-left, green top-right, blue bottom-right, white bottom-left.
    const PixelImage image = Picture(2, 2, {0xFF0000FF, 0x00FF00FF, 0xFFFFFFFF, 0x0000FFFF});
    const std::array<Vec2, 4> source{Vec2{0, 0}, Vec2{2, 0}, Vec2{2, 2}, Vec2{0, 2}};
    struct Case {
        const char* name;
        std::array<Vec2, 4> corners; // where the source's top-left, top-right, bottom-right, bottom-left go
        std::uint32_t topLeft, topRight, bottomRight, bottomLeft;
    };
    const Case cases[] = {
        {.name = "upright",
         .corners = {Vec2{0, 0}, Vec2{40, 0}, Vec2{40, 40}, Vec2{0, 40}},
         .topLeft = 0xFF0000,
         .topRight = 0x00FF00,
         .bottomRight = 0x0000FF,
         .bottomLeft = 0xFFFFFF},
        // A quarter turn clockwise on screen (y down): the top-left corner goes to the top-right.
        {.name = "quarter turn",
         .corners = {Vec2{40, 0}, Vec2{40, 40}, Vec2{0, 40}, Vec2{0, 0}},
         .topLeft = 0xFFFFFF,
         .topRight = 0xFF0000,
         .bottomRight = 0x00FF00,
         .bottomLeft = 0x0000FF},
        {.name = "mirrored",
         .corners = {Vec2{40, 0}, Vec2{0, 0}, Vec2{0, 40}, Vec2{40, 40}},
         .topLeft = 0x00FF00,
         .topRight = 0xFF0000,
         .bottomRight = 0xFFFFFF,
         .bottomLeft = 0x0000FF},
    };
    for (const Case& c : cases) {
        Frame frame(40, 40);
        frame.raster.DrawQuad(&image, source, {0, 0, 2, 2}, c.corners, Same(Color::White()), EBlend::Alpha);
        EXPECT_EQ(frame.At(2, 2), c.topLeft) << c.name;
        EXPECT_EQ(frame.At(37, 2), c.topRight) << c.name;
        EXPECT_EQ(frame.At(37, 37), c.bottomRight) << c.name;
        EXPECT_EQ(frame.At(2, 37), c.bottomLeft) << c.name;
    }
    // The upright path mirrors the same way.
    Frame mirrored(40, 40);
    mirrored.raster.DrawUpright(&image, {0, 0, 2, 2}, {0, 0, 40, 40}, Same(Color::White()), EBlend::Alpha,
                                true);
    EXPECT_EQ(mirrored.At(2, 2), 0x00FF00u);
    EXPECT_EQ(mirrored.At(37, 37), 0xFFFFFFu);
}

TEST(RasterizerTest, FiltersBetweenPixelsWithoutBleedingClearColour) {
    // Opaque red beside clear green: the filtered edge fades red out, never towards green.
    const PixelImage image = Picture(2, 1, {0xFF0000FF, 0x00FF0000});
    Frame frame(20, 1);
    frame.raster.DrawUpright(&image, {0, 0, 2, 1}, {0, 0, 20, 1}, Same(Color::White()), EBlend::Alpha);
    int last = 256;
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ((frame.At(x, 0) >> 8) & 0xFF, 0u) << x;
        EXPECT_LE(frame.Red(x, 0), last) << x;
        last = frame.Red(x, 0);
    }
    EXPECT_EQ(frame.Red(0, 0), 255);
    EXPECT_GT(frame.Red(9, 0), 64);
    EXPECT_LT(frame.Red(11, 0), 192);
    EXPECT_EQ(frame.Red(19, 0), 0);
    // The same stretch through the path for turned quads (four pixels at a time inside the picture,
    // one at a time at its edges) filters alike.
    const PixelImage twoRows = Picture(2, 2, {0xFF0000FF, 0x00FF0000, 0xFF0000FF, 0x00FF0000});
    Frame quad(20, 2);
    quad.raster.DrawQuad(&twoRows, {Vec2{0, 0}, Vec2{2, 0}, Vec2{2, 2}, Vec2{0, 2}}, {0, 0, 2, 2},
                         {Vec2{0, 0}, Vec2{20, 0}, Vec2{20, 2}, Vec2{0, 2}}, Same(Color::White()),
                         EBlend::Alpha);
    for (int x = 0; x < 20; ++x)
        EXPECT_NEAR(quad.Red(x, 0), frame.Red(x, 0), 2) << x;
    // A picture resampled once and blitted looks as the one drawn stretched.
    const PixelImage baked = Rasterizer::Resample(&image, {0, 0, 2, 1}, 20, 1, Same(Color::White()), false);
    Frame copy(20, 1);
    copy.raster.Blit(baked, 0, 0, Color::White());
    EXPECT_EQ(copy.pixels, frame.pixels);
}

TEST(RasterizerTest, TurnedPicturesFilterAsTheirSourceSays) {
    // Smooth ramps with a flat corner and a clear stripe, turned and scaled, against bilinear filtering
    // worked out pixel by pixel: what the four-at-a-time sampling and the clamped edges must give.
    constexpr int kSide = 16;
    std::vector<std::uint32_t> rgba;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool flat = x < 5 && y < 5, clear = x == 11;
            const std::uint32_t r = flat ? 200 : static_cast<std::uint32_t>(x * 16);
            const std::uint32_t g = flat ? 60 : static_cast<std::uint32_t>(y * 16);
            const std::uint32_t b = flat ? 90 : static_cast<std::uint32_t>(255 - x * 8 - y * 6);
            const std::uint32_t a = clear ? 0 : y > 12 ? 128 : 255;
            rgba.push_back(r << 24 | g << 16 | b << 8 | a);
        }
    }
    const PixelImage image = Picture(kSide, kSide, rgba);
    const float side = static_cast<float>(kSide);
    const std::array<Vec2, 4> source{Vec2{0, 0}, Vec2{side, 0}, Vec2{side, side}, Vec2{0, side}};
    struct Case {
        const char* name;
        float angle, size; // degrees; output pixels a side
    };
    const Case cases[] = {{"a little turned, enlarged", 7.0f, 29.0f},
                          {"a third of a turn", 120.0f, 23.5f},
                          {"nearly upright, shrunk", 0.5f, 11.0f}};
    for (const Case& c : cases) {
        Frame frame(48, 48);
        const float turn = c.angle * 3.14159265f / 180.0f;
        const Vec2 centre{24.3f, 23.8f};
        const Vec2 ax{std::cos(turn) * c.size * 0.5f, std::sin(turn) * c.size * 0.5f};
        const Vec2 ay{-ax.y, ax.x};
        const std::array<Vec2, 4> corners{centre - ax - ay, centre + ax - ay, centre + ax + ay,
                                          centre - ax + ay};
        frame.raster.DrawQuad(&image, source, {0, 0, side, side}, corners, Same(Color::White()),
                              EBlend::Alpha);
        int compared = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x) {
                // Where the pixel's centre falls in the picture (s, t in 0..1 across it).
                const Vec2 d = Vec2{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f} - corners[0];
                const Vec2 along = corners[1] - corners[0], down = corners[3] - corners[0];
                const float s = (d.x * along.x + d.y * along.y) / (c.size * c.size);
                const float t = (d.x * down.x + d.y * down.y) / (c.size * c.size);
                const float margin = 1.0f / c.size; // a pixel from the edge: surely covered
                if (s < margin || s > 1.0f - margin || t < margin || t > 1.0f - margin) continue;
                const float u = s * side - 0.5f, v = t * side - 0.5f;
                const int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
                const float fu = u - static_cast<float>(u0), fv = v - static_cast<float>(v0);
                const auto texel = [&](int tx, int ty) {
                    return image.pixels[static_cast<std::size_t>(std::clamp(ty, 0, kSide - 1) * kSide +
                                                                 std::clamp(tx, 0, kSide - 1))];
                };
                for (int shift = 0; shift < 24; shift += 8) {
                    const auto ch = [&](int tx, int ty) {
                        return static_cast<float>((texel(tx, ty) >> shift) & 0xFF);
                    };
                    const float top = ch(u0, v0) + (ch(u0 + 1, v0) - ch(u0, v0)) * fu;
                    const float bottom = ch(u0, v0 + 1) + (ch(u0 + 1, v0 + 1) - ch(u0, v0 + 1)) * fu;
                    const float expected = top + (bottom - top) * fv; // over black: the premultiplied sample
                    const auto got = static_cast<float>((frame.At(x, y) >> shift) & 0xFF);
                    EXPECT_NEAR(got, expected, 2.5f)
                        << c.name << " at " << x << "," << y << " shift " << shift;
                }
                ++compared;
            }
        }
        EXPECT_GT(compared, static_cast<int>(c.size * c.size * 0.6f)) << c.name;
    }
}

TEST(RasterizerTest, NothingIsDrawnOutsideTheClip) {
    const PixelImage image = Picture(1, 1, {0xFFFFFFFF});
    Frame frame(10, 10);
    frame.raster.SetClip({2, 3, 6, 7});
    frame.raster.Fill({0, 0, 10, 10}, Color::White());
    frame.raster.Blit(image, 8, 8, Color::White());
    frame.raster.DrawQuad(&image, {Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}}, {0, 0, 1, 1},
                          {Vec2{-5, 5}, Vec2{5, -5}, Vec2{15, 5}, Vec2{5, 15}}, Same(Color::White()),
                          EBlend::Additive);
    // Absurd coordinates (a runaway tween) are held, not turned into overflowing pixel numbers.
    frame.raster.DrawUpright(&image, {0, 0, 1, 1}, {-1e12f, -1e12f, 2e12f, 2e12f}, Same(Color::White()),
                             EBlend::Alpha);
    frame.raster.DrawQuad(&image, {Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}}, {0, 0, 1, 1},
                          {Vec2{-3e11f, 4}, Vec2{5e11f, 4.001f}, Vec2{5e11f, 4.002f}, Vec2{-3e11f, 4.5f}},
                          Same(Color::White()), EBlend::Alpha);
    int lit = 0;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
            EXPECT_EQ(frame.At(x, y) != 0, inside) << x << "," << y;
            lit += frame.At(x, y) != 0;
        }
    }
    EXPECT_EQ(lit, 16);
}

} // namespace
} // namespace Engine
