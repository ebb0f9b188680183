// Draws the engine's draw lists: with an SDL_Renderer on a GPU, or in software with our own renderer
// (platform/raster) straight into the window's (or a canvas's) surface. The 1080 x 1920 reference
// canvas is scaled to the output and centred, with bars where the aspect differs.
#pragma once

#include "engine/render/IRenderer.h"
#include "platform/raster/SoftwareRenderer.h"
#include "platform/sdl/SdlText.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace Engine {

class SdlRenderer final : public IRenderer {
public:
    // A software `renderer` is drawn around: frames go into `target`, or when null into the surface of
    // the renderer's window, which the renderer then presents and reads back.
    SdlRenderer(SDL_Renderer* renderer, std::filesystem::path fontFile = kDefaultFontFile,
                SDL_Surface* target = nullptr);
    ~SdlRenderer() override;

    void Submit(const DrawList& list) override;
    // Makes this renderer's output decide the screen's size (Screen::FitTo), now and whenever the
    // output changes: the window's renderer does, a canvas redrawing a recorded frame does not.
    void DriveScreen() {
        _drivesScreen = true;
        UpdateScale();
    }
    TextMetrics MeasureText(std::string_view text, const TextStyle& style, Vec2 box) override;

    // Where the reference canvas lands in the output, in output pixels.
    float Scale() const { return _scale; }
    Vec2 Offset() const { return _offset; }
    // Output pixels to reference pixels (for pointer input).
    Vec2 ToReference(Vec2 output) const { return (output - _offset) / _scale; }

    const TextPainter& Text() const;
    // Whether upright quads are pre-scaled and pre-tinted into cached pictures (the software renderer,
    // where a 1:1 copy costs a fraction of a filtered stretch).
    bool BakesQuads() const { return _soft != nullptr; }
    // Draw calls of the last Submit, for the benchmark's report.
    int LastDrawCalls() const { return _soft ? _soft->LastDrawCalls() : _drawCalls; }
    // The last Submit drew nothing: the window is hidden, or (software only) it was the same drawing
    // as the one before and the output still shows it.
    bool LastSubmitSkipped() const { return !_shown || (_soft && _soft->LastSubmitSkipped()); }
    // While the window is hidden or minimised nothing is drawn; shown again, the next frame is drawn whole.
    void SetShown(bool shown) {
        if (shown && !_shown) Invalidate();
        _shown = shown;
    }
    bool Shown() const { return _shown; }
    // The next Submit draws whatever it gets (the output was changed behind the renderer's back).
    void Invalidate() {
        if (_soft) _soft->Invalidate();
    }
    // Baked quads alive now and their bytes (the byte cap holds them).
    std::size_t BakedCount() const { return _soft ? _soft->BakedCount() : 0; }
    std::size_t BakedBytes() const { return _soft ? _soft->BakedBytes() : 0; }
    // All baked textures together; past it the least recently drawn go first.
    static constexpr std::size_t kDefaultBakedByteCap = SoftwareRenderer::kDefaultBakedByteCap;
    void SetBakedByteCap(std::size_t bytes) {
        if (_soft) _soft->SetBakedByteCap(bytes);
    }

private:
    struct CachedTexture {
        SDL_Texture* texture = nullptr;
        std::uint32_t version = 0;
        std::uint64_t lastUsed = 0;
        std::weak_ptr<const Image> image;
    };

    void UpdateScale();
    // In software, into the surface.
    void DrawSoftware(const DrawList& list);
    // On a GPU, through SDL.
    SDL_Texture* TextureFor(const ImagePtr& image);
    void DrawQuadCommand(const DrawQuad& quad);
    void DrawRectCommand(const DrawRect& rect);
    void ApplyClip(const SetClip& clip);
    void DropUnused();

    SDL_Renderer* _renderer;
    SDL_Surface* _target;
    std::unique_ptr<SoftwareRenderer> _soft; // a software renderer's drawing
    std::unique_ptr<SdlText> _text;          // a GPU's text
    std::map<std::uint64_t, CachedTexture> _textures;
    std::vector<std::uint32_t> _scratch; // the frame, when the surface's own format is not ours
    bool _drivesScreen = false;
    bool _shown = true;
    float _scale = 0.5f;
    Vec2 _offset;
    bool _clipped = false;
    Rect _clip;
    std::uint64_t _frame = 0;
    int _drawCalls = 0;
};

} // namespace Engine
