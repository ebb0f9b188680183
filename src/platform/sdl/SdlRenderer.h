// Draws the engine's draw lists with an SDL_Renderer (a window's, or a software one on a surface):
// the 1080 x 1920 reference canvas scaled to the output and centred, with bars where the aspect differs.
#pragma once

#include "engine/render/IRenderer.h"
#include "platform/sdl/SdlText.h"

#include <array>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>

struct SDL_Renderer;
struct SDL_Texture;

namespace Engine {

class SdlRenderer final : public IRenderer {
public:
    SdlRenderer(SDL_Renderer* renderer, std::filesystem::path fontFile = kDefaultFontFile);
    ~SdlRenderer() override;

    void Submit(const DrawList& list) override;
    TextMetrics MeasureText(std::string_view text, const TextStyle& style, Vec2 box) override;

    // Where the reference canvas lands in the output, in output pixels.
    float Scale() const { return _scale; }
    Vec2 Offset() const { return _offset; }
    // Output pixels to reference pixels (for pointer input).
    Vec2 ToReference(Vec2 output) const { return (output - _offset) / _scale; }

    const SdlText& Text() const { return _text; }
    // Whether upright quads are pre-scaled and pre-tinted into cached textures (the software renderer,
    // whose own scaled and modulated blits are slow).
    bool BakesQuads() const { return _bake; }
    // Draw calls of the last Submit, for the benchmark's report.
    int LastDrawCalls() const { return _drawCalls; }
    // Baked quad textures alive now and their bytes (the byte cap holds them).
    std::size_t BakedCount() const { return _baked.size(); }
    std::size_t BakedBytes() const { return _bakedPixels * 4u; }
    // All baked textures together; past it the least recently drawn go first.
    static constexpr std::size_t kDefaultBakedByteCap = 48u << 20;
    void SetBakedByteCap(std::size_t bytes) { _bakedByteCap = bytes; }

private:
    struct CachedTexture {
        SDL_Texture* texture = nullptr;
        std::uint32_t version = 0;
        std::uint64_t lastUsed = 0;
        std::weak_ptr<const Image> image;
    };

    // An upright quad drawn at its device size, in the renderer's fastest format.
    struct BakeKey {
        std::uint64_t image = 0;
        std::uint32_t version = 0;
        int sx = 0, sy = 0, sw = 0, sh = 0;
        int width = 0, height = 0;
        std::array<std::uint32_t, 4> colors{};
        bool flip = false;
        auto operator<=>(const BakeKey&) const = default;
    };
    // What a baked quad shows, whatever its size: tells a quad that changes size every frame.
    struct SizeKey {
        std::uint64_t image = 0;
        std::uint32_t version = 0;
        int sx = 0, sy = 0, sw = 0, sh = 0;
        std::array<std::uint32_t, 4> colors{};
        bool flip = false;
        auto operator<=>(const SizeKey&) const = default;
    };
    struct LastSize {
        int width = 0, height = 0;
        std::uint64_t frame = 0;
    };
    struct Baked {
        SDL_Texture* texture = nullptr;
        bool opaque = false;
        std::uint64_t lastUsed = 0;
    };

    void UpdateScale();
    bool DrawBaked(const DrawQuad& quad, const std::array<Vec2, 4>& p, bool flipped);
    Baked* Bake(const BakeKey& key, const Image* image);
    SDL_Texture* TextureFor(const ImagePtr& image);
    void DrawQuadCommand(const DrawQuad& quad);
    void DrawRectCommand(const DrawRect& rect);
    void ApplyClip(const SetClip& clip);
    void DropUnused();

    SDL_Renderer* _renderer;
    SdlText _text;
    std::map<std::uint64_t, CachedTexture> _textures;
    std::map<BakeKey, Baked> _baked;
    std::map<SizeKey, LastSize> _lastSizes;
    std::size_t _bakedPixels = 0;
    std::size_t _bakedByteCap = kDefaultBakedByteCap;
    bool _bake = false;
    float _scale = 0.5f;
    Vec2 _offset;
    bool _clipped = false;
    Rect _clip;
    std::uint64_t _frame = 0;
    int _drawCalls = 0;
};

} // namespace Engine
