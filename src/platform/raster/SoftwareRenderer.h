// Draws the engine's draw lists in software with our own rasterizer, into pixels the platform owns (a
// window's surface, a canvas, a browser's frame). The 1080 x 1920 reference canvas is scaled to the
// output and centred, with bars where the aspect differs.
//
// Upright pictures are pre-scaled and pre-tinted once into baked pictures kept between frames (a 1:1
// copy costs a fraction of a filtered stretch); a frame the same as the last one is not drawn again.
#pragma once

#include "engine/render/IRenderer.h"
#include "platform/raster/Rasterizer.h"
#include "platform/raster/StbGlyphSource.h"
#include "platform/raster/TextLayout.h"
#include "platform/raster/TextPainter.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace Engine {

class SoftwareRenderer final : public IRenderer {
public:
    explicit SoftwareRenderer(std::filesystem::path fontFile = kDefaultFontFile);
    ~SoftwareRenderer() override;

    // Where the next Submit draws: 0x??RRGGBB words, `pitchPixels` a row, kept by the caller between
    // frames (a skipped frame leaves them as they are). A new target is drawn whole.
    void SetTarget(std::uint32_t* pixels, int width, int height, int pitchPixels);
    void Submit(const DrawList& list) override;
    TextMetrics MeasureText(std::string_view text, const TextStyle& style, Vec2 box) override;

    // Where the reference canvas lands in the output, in output pixels.
    float Scale() const { return _scale; }
    Vec2 Offset() const { return _offset; }

    const TextPainter& Text() const { return _text; }
    // Upright quads are always baked here (kept for the callers that also drive a GPU renderer).
    bool BakesQuads() const { return true; }
    // Draw calls of the last Submit, for the benchmark's report.
    int LastDrawCalls() const { return _drawCalls; }
    // The last Submit was the same drawing as the one before and drew nothing; the target still shows
    // that drawing.
    bool LastSubmitSkipped() const { return _skipped; }
    // The next Submit draws whatever it gets (the target was changed behind the renderer's back).
    void Invalidate() { _hasLast = false; }
    // Baked quads alive now and the bytes they hold (the byte cap holds them).
    std::size_t BakedCount() const { return _baked.size(); }
    std::size_t BakedBytes() const { return _bakedBytes; }
    // All baked pictures together; past it the least recently drawn go first.
    static constexpr std::size_t kDefaultBakedByteCap = 48u << 20;
    void SetBakedByteCap(std::size_t bytes) { _bakedByteCap = bytes; }

private:
    // A picture converted to premultiplied pixels.
    struct Converted {
        PixelImage pixels;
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
        // Member by member (spelled out: the browser build's library has no <=> for std::array).
        auto Tied() const {
            return std::tie(image, version, sx, sy, sw, sh, width, height, cx0, cy0, cx1, cy1, colors, flip);
        }
        bool operator<(const BakeKey& o) const { return Tied() < o.Tied(); }
        bool operator==(const BakeKey&) const = default;
    };
    // What a baked quad shows, whatever its size: tells a picture that changes size every frame.
    struct SizeKey {
        std::uint64_t image = 0;
        std::uint32_t version = 0;
        int sx = 0, sy = 0, sw = 0, sh = 0;
        std::array<std::uint32_t, 4> colors{};
        bool flip = false;
        auto Tied() const { return std::tie(image, version, sx, sy, sw, sh, colors, flip); }
        bool operator<(const SizeKey& o) const { return Tied() < o.Tied(); }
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

    // ---- the frame (SoftwareRenderer.cpp)
    void UpdateScale();
    bool SameAsLast(const DrawList& list, float oldScale, Vec2 oldOffset);
    void DrawCommands(const DrawList& list, Rasterizer& raster);
    void ApplyClip(const SetClip& clip, Rasterizer& raster);
    void DrawQuadCommand(const DrawQuad& quad, Rasterizer& raster);
    void DrawRectCommand(const DrawRect& rect, Rasterizer& raster);
    const PixelImage* PixelsFor(const ImagePtr& image);
    PixelRect ClipRect(const SetClip& clip) const;

    // ---- the baked-picture cache (SoftwareBakes.cpp)
    EBake PlanBake(const DrawQuad& quad, const std::array<Vec2, 4>& p, bool flipped, BakePlan& plan) const;
    // Whether a picture that is not baked yet is baked now, rather than drawn scaled while it changes size.
    bool BakesNow(const BakePlan& plan) const;
    static Size SizeOf(const BakeKey& key);
    static PixelImage Bake(const PixelImage* image, const BakePlan& plan);
    bool DrawBaked(const DrawQuad& quad, const std::array<Vec2, 4>& p, bool flipped, const PixelImage* image,
                   Rasterizer& raster);
    // The pictures a list shows for the first time, premultiplied and baked, made on several threads
    // before it is drawn (a new scene's first frame would otherwise make them one after another).
    void PrepareNew(const DrawList& list);
    void DropUnused();

    StbGlyphSource _glyphs;
    TextPainter _text;
    std::uint32_t* _pixels = nullptr;
    int _pitch = 0;
    int _outputWidth = 0, _outputHeight = 0;
    std::map<std::uint64_t, Converted> _converted;
    std::map<BakeKey, Baked> _baked;
    // Sizes each picture was drawn at in this frame and in the frame before: a picture that had other
    // sizes then is changing size (a popup scaling in) and is drawn scaled, not baked for one frame.
    std::map<SizeKey, std::vector<Size>> _sizesNow;
    std::map<SizeKey, std::vector<Size>> _sizesBefore;
    DrawList _last;
    std::vector<std::uint32_t> _lastVersions;
    bool _hasLast = false;
    bool _skipped = false;
    // What the baked pictures hold from the heap (pixels and row runs), counted after each frame.
    std::size_t _bakedBytes = 0;
    std::size_t _bakedByteCap = kDefaultBakedByteCap;
    float _scale = 0.5f;
    Vec2 _offset;
    bool _clipped = false;
    Rect _clip;
    std::uint64_t _frame = 0;
    int _drawCalls = 0;
};

} // namespace Engine
