// Draws the engine's draw lists: with an SDL_Renderer on a GPU, or in software with our own rasterizer
// straight into the window's (or a canvas's) surface. The 1080 x 1920 reference canvas is scaled to the
// output and centred, with bars where the aspect differs.
#pragma once

#include "engine/render/IRenderer.h"
#include "platform/raster/Rasterizer.h"
#include "platform/sdl/SdlText.h"

#include <array>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>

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

    const SdlText& Text() const { return _text; }
    // Whether upright quads are pre-scaled and pre-tinted into cached pictures (the software renderer,
    // where a 1:1 copy costs a fraction of a filtered stretch).
    bool BakesQuads() const { return _bake; }
    // Draw calls of the last Submit, for the benchmark's report.
    int LastDrawCalls() const { return _drawCalls; }
    // The last Submit was the same drawing as the one before and drew nothing (software only); the
    // output still shows that drawing.
    bool LastSubmitSkipped() const { return _skipped; }
    // The next Submit draws whatever it gets (the output was changed behind the renderer's back).
    void Invalidate() { _hasLast = false; }
    // Baked quads alive now and their bytes (the byte cap holds them).
    std::size_t BakedCount() const { return _baked.size(); }
    std::size_t BakedBytes() const { return _bakedPixels * 4u; }
    // All baked textures together; past it the least recently drawn go first.
    static constexpr std::size_t kDefaultBakedByteCap = 48u << 20;
    void SetBakedByteCap(std::size_t bytes) { _bakedByteCap = bytes; }

private:
    struct CachedTexture {
        SDL_Texture* texture = nullptr; // on a GPU
        PixelImage pixels;              // in software, premultiplied
        std::uint32_t version = 0;
        std::uint64_t lastUsed = 0;
        std::weak_ptr<const Image> image;
    };

    // An upright quad resampled to its device size, premultiplied, for 1:1 blits.
    struct BakeKey {
        std::uint64_t image = 0;
        std::uint32_t version = 0;
        int sx = 0, sy = 0, sw = 0, sh = 0;
        int width = 0, height = 0;
        // The part kept, from the quad's corner: all of it, or what the output shows of a quad larger
        // than the output (a backdrop reaching past the screen is never drawn whole).
        int cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
        std::array<std::uint32_t, 4> colors{};
        bool flip = false;
        auto operator<=>(const BakeKey&) const = default;
    };
    // What a baked quad shows, whatever its size: tells a picture that changes size every frame.
    struct SizeKey {
        std::uint64_t image = 0;
        std::uint32_t version = 0;
        int sx = 0, sy = 0, sw = 0, sh = 0;
        std::array<std::uint32_t, 4> colors{};
        bool flip = false;
        auto operator<=>(const SizeKey&) const = default;
    };
    using Size = std::array<int, 6>; // width, height and the part kept
    struct Baked {
        PixelImage pixels;
        std::uint64_t lastUsed = 0;
    };

    // How an upright quad is baked: its key, the colours baked in, the tint applied when drawing and
    // where it lands.
    struct BakePlan {
        BakeKey key;
        std::array<Color, 4> colors{};
        Color mod = Color::White();
        int x0 = 0, y0 = 0;
    };
    enum class EBake : std::uint8_t { Invisible, Direct, Baked };
    EBake PlanBake(const DrawQuad& quad, const std::array<Vec2, 4>& p, bool flipped, BakePlan& plan) const;
    // Whether a picture that is not baked yet is baked now, rather than drawn scaled while it changes size.
    bool BakesNow(const BakePlan& plan) const;
    // The pictures a list shows for the first time, premultiplied and baked, made on several threads
    // before it is drawn (a new scene's first frame would otherwise make them one after another).
    void PrepareNew(const DrawList& list);
    static Size SizeOf(const BakeKey& key);
    static PixelImage Bake(const PixelImage* image, const BakePlan& plan);

    void UpdateScale();
    SDL_Texture* TextureFor(const ImagePtr& image);
    const PixelImage* PixelsFor(const ImagePtr& image);
    // On a GPU, through SDL.
    void DrawQuadCommand(const DrawQuad& quad);
    void DrawRectCommand(const DrawRect& rect);
    void ApplyClip(const SetClip& clip);
    // In software, into `raster`.
    void DrawSoftware(const DrawList& list);
    void DrawCommands(const DrawList& list, Rasterizer& raster);
    void SoftQuad(const DrawQuad& quad, Rasterizer& raster);
    void SoftRect(const DrawRect& rect, Rasterizer& raster);
    bool SoftBaked(const DrawQuad& quad, const std::array<Vec2, 4>& p, bool flipped, const PixelImage* image,
                   Rasterizer& raster);
    PixelRect ClipRect(const SetClip& clip) const;
    void DropUnused();

    SDL_Renderer* _renderer;
    SDL_Surface* _target;
    SdlText _text;
    std::map<std::uint64_t, CachedTexture> _textures;
    std::map<BakeKey, Baked> _baked;
    // Sizes each picture was drawn at in this frame and in the frame before: a picture that had other
    // sizes then is changing size (a popup scaling in) and is drawn scaled, not baked for one frame.
    std::map<SizeKey, std::vector<Size>> _sizesNow;
    std::map<SizeKey, std::vector<Size>> _sizesBefore;
    int _outputWidth = 0, _outputHeight = 0;
    std::vector<std::uint32_t> _scratch; // the frame, when the surface's own format is not ours
    DrawList _last;
    std::vector<std::uint32_t> _lastVersions;
    bool _hasLast = false;
    bool _skipped = false;
    std::size_t _bakedPixels = 0;
    std::size_t _bakedByteCap = kDefaultBakedByteCap;
    bool _bake = false;
    bool _drivesScreen = false;
    float _scale = 0.5f;
    Vec2 _offset;
    bool _clipped = false;
    Rect _clip;
    std::uint64_t _frame = 0;
    int _drawCalls = 0;
};

} // namespace Engine
