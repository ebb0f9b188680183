// The rasterizer's turned quads alone, per covered pixel: body parts of a skeleton (a large picture
// with clear margins, drawn over), and particles (a soft round spark, added under a fading alpha) at
// the sizes a battle shows them.
#include "platform/raster/Rasterizer.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

using namespace Engine;

// A w x h picture: a flat-shaded opaque shape with a soft edge inside clear margins, or a round glow.
PixelImage MakePicture(int w, int h, bool glow) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(w) - 0.5f;
            const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(h) - 0.5f;
            const float r = std::sqrt(dx * dx + dy * dy) * 2.0f;
            std::uint8_t* p = &bytes[static_cast<std::size_t>((y * w + x) * 4)];
            if (glow) {
                p[0] = p[1] = p[2] = 255;
                p[3] = static_cast<std::uint8_t>(255.0f * std::clamp(1.0f - r, 0.0f, 1.0f));
            } else {
                p[0] = x < w / 2 ? 200 : 120, p[1] = 90, p[2] = y < h / 3 ? 40 : 60;
                p[3] = static_cast<std::uint8_t>(255.0f * std::clamp((0.8f - r) * 12.0f, 0.0f, 1.0f));
            }
        }
    }
    return PixelImage::FromStraight(bytes.data(), w, h, w * 4, PixelImage::EOrder::Rgba);
}

void DrawTurned(benchmark::State& state, const PixelImage& image, Color tint, EBlend blend) {
    const float size = static_cast<float>(state.range(0));
    constexpr int kFrame = 256;
    std::vector<std::uint32_t> frame(kFrame * kFrame, 0xFF203040u);
    Rasterizer raster(frame.data(), kFrame, kFrame, kFrame);
    const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
    const std::array<Vec2, 4> source{Vec2{0, 0}, Vec2{w, 0}, Vec2{w, h}, Vec2{0, h}};
    const std::array<Color, 4> colors{tint, tint, tint, tint};
    float angle = 0.0f;
    for (auto _ : state) {
        // A new angle and a new sub-pixel place each time, as spinning particles have.
        angle += 0.37f;
        const Vec2 centre{128.0f + 0.3f * std::sin(angle), 128.0f + 0.3f * std::cos(angle)};
        const Vec2 ax{std::cos(angle) * size * 0.5f, std::sin(angle) * size * 0.5f};
        const Vec2 ay{-ax.y, ax.x};
        raster.DrawQuad(&image, source, {0, 0, w, h},
                        {centre - ax - ay, centre + ax - ay, centre + ax + ay, centre - ax + ay}, colors,
                        blend);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(size * size));
}

void BM_TurnedPart(benchmark::State& state) {
    static const PixelImage part = MakePicture(128, 128, false);
    DrawTurned(state, part, Color::White(), EBlend::Alpha);
}

void BM_TurnedSpark(benchmark::State& state) {
    static const PixelImage spark = MakePicture(32, 32, true);
    DrawTurned(state, spark, Color{255, 255, 255, 180}, EBlend::Additive);
}

} // namespace

BENCHMARK(BM_TurnedPart)->Arg(24)->Arg(64)->Arg(160);
BENCHMARK(BM_TurnedSpark)->Arg(8)->Arg(24)->Arg(48);
BENCHMARK_MAIN();
