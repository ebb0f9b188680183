// The software renderer's baked pictures: which upright quads are baked and at what size, baking them
// (on several threads for a new scene's first frame), drawing them 1:1, and dropping the unused ones.
#include "platform/raster/SoftwareRenderer.h"

#include <algorithm>
#include <atomic>
#include <thread>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Engine {

namespace {

constexpr std::uint64_t kKeepConvertedFrames = 300;
// Baked quads of a size no longer drawn go after a few seconds: not so soon that an effect coming
// back (a burst each second, a skill every few) finds its sizes gone and bakes them all again, which
// costs its frames more than drawing them scaled would. The byte cap bounds them all the same.
constexpr std::uint64_t kKeepBakedFrames = 300;
constexpr int kMaxBakedPixels = 2048 * 2048;
constexpr int kMinBakedPixels = 32 * 32;
// Threads, the drawing one among them, that make a new scene's pictures.
constexpr std::size_t kPrepareThreads = 4;

} // namespace

SoftwareRenderer::EBake SoftwareRenderer::PlanBake(const DrawQuad& quad, const std::array<Vec2, 4>& p,
                                                   bool flipped, BakePlan& plan) const {
    // The pixels whose centres the quad covers, as a direct draw would.
    const int x0 = PixelEdge(std::min(p[0].x, p[1].x));
    const int x1 = PixelEdge(std::max(p[0].x, p[1].x));
    const int y0 = PixelEdge(p[0].y);
    const int y1 = PixelEdge(p[3].y);
    const int width = x1 - x0;
    const int height = y1 - y0;
    if (width <= 0 || height <= 0) return EBake::Invisible; // smaller than a pixel: nothing shows
    // Small pictures (sparks, 9-slice corners) cost little drawn filtered; big ones are baked.
    if (static_cast<std::int64_t>(width) * height < kMinBakedPixels) return EBake::Direct;

    BakeKey& key = plan.key;
    key = {};
    if (quad.image) {
        const int imageWidth = quad.image->Width();
        const int imageHeight = quad.image->Height();
        const Rect src = quad.source.Empty()
                             ? Rect{0, 0, static_cast<float>(imageWidth), static_cast<float>(imageHeight)}
                             : quad.source;
        key.image = quad.image->Id();
        key.version = quad.image->Version();
        key.sx = static_cast<int>(src.x);
        key.sy = static_cast<int>(src.y);
        key.sw = std::max(1, static_cast<int>(src.width));
        key.sh = std::max(1, static_cast<int>(src.height));
        if (key.sx < 0 || key.sy < 0 || key.sx + key.sw > imageWidth || key.sy + key.sh > imageHeight)
            return EBake::Direct;
    }
    key.width = width;
    key.height = height;
    key.cx1 = width;
    key.cy1 = height;
    if (width > _outputWidth || height > _outputHeight) {
        const PixelRect shown = PixelRect{x0, y0, x1, y1}.Intersect({0, 0, _outputWidth, _outputHeight});
        if (shown.Empty()) return EBake::Invisible;
        key.cx0 = shown.x0 - x0;
        key.cy0 = shown.y0 - y0;
        key.cx1 = shown.x1 - x0;
        key.cy1 = shown.y1 - y0;
    }
    // The part kept is what counts: a backdrop far larger than the screen keeps what the screen
    // shows, and anything that fits on the screen may be kept (a screen-filling gradient is shaded
    // once per screen size, not every frame).
    const std::int64_t kept = static_cast<std::int64_t>(key.cx1 - key.cx0) * (key.cy1 - key.cy0);
    if (kept >
        std::max<std::int64_t>(kMaxBakedPixels, static_cast<std::int64_t>(_outputWidth) * _outputHeight))
        return EBake::Direct;
    key.flip = flipped;
    plan.x0 = x0;
    plan.y0 = y0;
    // A uniform tint, or a uniform alpha under a gradient, is applied when drawing (colour and alpha
    // modulation), so a fade or a flash reuses one baked picture instead of baking one per frame.
    plan.mod = Color::White();
    const bool oneColor = quad.colors[0] == quad.colors[1] && quad.colors[0] == quad.colors[2] &&
                          quad.colors[0] == quad.colors[3];
    const bool oneAlpha = quad.colors[0].a == quad.colors[1].a && quad.colors[0].a == quad.colors[2].a &&
                          quad.colors[0].a == quad.colors[3].a;
    if (oneColor) {
        plan.mod = quad.colors[0];
    } else if (oneAlpha) {
        plan.mod.a = quad.colors[0].a;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        Color c = oneColor ? Color::White() : quad.colors[i];
        if (oneAlpha) c.a = 255;
        plan.colors[i] = c;
        key.colors[i] = (static_cast<std::uint32_t>(c.r) << 24) | (static_cast<std::uint32_t>(c.g) << 16) |
                        (static_cast<std::uint32_t>(c.b) << 8) | c.a;
    }
    return EBake::Baked;
}

bool SoftwareRenderer::BakesNow(const BakePlan& plan) const {
    // Baked when it appears, or when it keeps the size it had in the frame before; a picture that had
    // only other sizes then is changing size and is drawn scaled.
    const BakeKey& key = plan.key;
    const SizeKey picture{key.image, key.version, key.sx, key.sy, key.sw, key.sh, key.colors, key.flip};
    const auto before = _sizesBefore.find(picture);
    return before == _sizesBefore.end() ||
           std::find(before->second.begin(), before->second.end(), SizeOf(key)) != before->second.end();
}

SoftwareRenderer::Size SoftwareRenderer::SizeOf(const BakeKey& key) {
    return {key.width, key.height, key.cx0, key.cy0, key.cx1, key.cy1};
}

PixelImage SoftwareRenderer::Bake(const PixelImage* image, const BakePlan& plan) {
    const BakeKey& key = plan.key;
    const Rect src{static_cast<float>(key.sx), static_cast<float>(key.sy), static_cast<float>(key.sw),
                   static_cast<float>(key.sh)};
    if (key.cx0 == 0 && key.cy0 == 0 && key.cx1 == key.width && key.cy1 == key.height)
        return Rasterizer::Resample(image, src, key.width, key.height, plan.colors, key.flip);
    // Only the part kept, drawn as the whole quad would be and cut by the picture's edges.
    PixelImage out;
    out.width = key.cx1 - key.cx0;
    out.height = key.cy1 - key.cy0;
    out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0u);
    Rasterizer target(out.pixels.data(), out.width, out.height, out.width);
    target.DrawUpright(image, src,
                       {static_cast<float>(-key.cx0), static_cast<float>(-key.cy0),
                        static_cast<float>(key.width), static_cast<float>(key.height)},
                       plan.colors, EBlend::Alpha, key.flip);
    out.opaque =
        std::all_of(out.pixels.begin(), out.pixels.end(), [](std::uint32_t p) { return (p >> 24) == 255u; });
    return out;
}

bool SoftwareRenderer::DrawBaked(const DrawQuad& quad, const std::array<Vec2, 4>& p, bool flipped,
                                 const PixelImage* image, Rasterizer& raster) {
    BakePlan plan;
    const EBake how = PlanBake(quad, p, flipped, plan);
    if (how == EBake::Invisible) return true;
    if (how == EBake::Direct) return false;
    const BakeKey& key = plan.key;
    const SizeKey picture{key.image, key.version, key.sx, key.sy, key.sw, key.sh, key.colors, key.flip};
    auto& now = _sizesNow[picture];
    if (std::find(now.begin(), now.end(), SizeOf(key)) == now.end()) now.push_back(SizeOf(key));
    auto found = _baked.find(key);
    if (found == _baked.end()) {
        if (!BakesNow(plan)) return false;
        PixelImage pixels = Bake(image, plan);
        _bakedBytes += pixels.HeldBytes();
        found = _baked.emplace(key, Baked{std::move(pixels), _frame}).first;
    }
    found->second.lastUsed = _frame;
    raster.Blit(found->second.pixels, plan.x0 + key.cx0, plan.y0 + key.cy0, plan.mod, quad.blend);
    return true;
}

void SoftwareRenderer::PrepareNew(const DrawList& list) {
    // One piece of work per source picture: its conversion when it is new, then its bakes (a picture's
    // half-size levels are made on first use, so one picture stays on one thread).
    struct Work {
        ImagePtr image;
        bool convert = false;
        PixelImage converted;
        const PixelImage* pixels = nullptr;
        std::vector<BakePlan> bakes;
        std::vector<PixelImage> baked;
        std::size_t cost = 0;
    };
    std::vector<Work> work;
    std::map<std::uint64_t, std::size_t> byImage;
    std::vector<BakeKey> queued;
    for (const DrawCommand& command : list.Commands()) {
        const auto* quad = std::get_if<DrawQuad>(&command);
        if (!quad) continue;
        if (quad->image && quad->image->Width() <= 0) continue;
        const bool oneColor = quad->colors[0] == quad->colors[1] && quad->colors[0] == quad->colors[2] &&
                              quad->colors[0] == quad->colors[3];
        if ((oneColor && quad->colors[0].a == 0) || (!quad->image && oneColor)) continue;
        std::array<Vec2, 4> p;
        for (std::size_t i = 0; i < 4; ++i)
            p[i] = quad->corners[i] * _scale + _offset;
        const bool upright = !quad->customSource && p[0].y == p[1].y && p[2].y == p[3].y &&
                             p[0].x == p[3].x && p[1].x == p[2].x && p[3].y > p[0].y && p[1].x != p[0].x;
        std::size_t slot = work.size();
        if (quad->image) {
            const auto [at, added] = byImage.emplace(quad->image->Id(), work.size());
            slot = at->second;
            if (added) {
                Work w;
                w.image = quad->image;
                const auto cached = _converted.find(quad->image->Id());
                w.convert = cached == _converted.end() || cached->second.pixels.width <= 0 ||
                            cached->second.version != quad->image->Version();
                if (!w.convert) w.pixels = &cached->second.pixels;
                w.cost = w.convert ? static_cast<std::size_t>(quad->image->Width()) *
                                         static_cast<std::size_t>(quad->image->Height())
                                   : 0;
                work.push_back(std::move(w));
            }
        }
        if (!upright) continue;
        BakePlan plan;
        if (PlanBake(*quad, p, p[1].x < p[0].x, plan) != EBake::Baked) continue;
        if (_baked.count(plan.key) != 0 || !BakesNow(plan) ||
            std::find(queued.begin(), queued.end(), plan.key) != queued.end())
            continue;
        queued.push_back(plan.key);
        if (slot == work.size()) work.emplace_back();
        work[slot].bakes.push_back(plan);
        work[slot].cost += static_cast<std::size_t>(plan.key.cx1 - plan.key.cx0) *
                           static_cast<std::size_t>(plan.key.cy1 - plan.key.cy0);
    }
    std::erase_if(work, [](const Work& w) { return !w.convert && w.bakes.empty(); });
    if (work.size() < 2) return; // nothing to share: drawing makes it as it goes
    std::sort(work.begin(), work.end(), [](const Work& a, const Work& b) { return a.cost > b.cost; });
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < work.size();) {
            Work& w = work[i];
            if (w.convert) {
                w.converted =
                    PixelImage::FromStraight(w.image->Pixels().data(), w.image->Width(), w.image->Height(),
                                             w.image->Width() * 4, PixelImage::EOrder::Rgba);
                w.pixels = &w.converted;
            }
            for (const BakePlan& plan : w.bakes)
                w.baked.push_back(Bake(w.pixels, plan));
        }
    };
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    const unsigned cores = 1; // a page without threads makes them on the drawing thread
#else
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
#endif
    const std::size_t helpers = std::min<std::size_t>({work.size() - 1, cores - 1, kPrepareThreads - 1});
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < helpers; ++i)
        threads.emplace_back(run);
    run();
    for (std::thread& thread : threads)
        thread.join();
    for (Work& w : work) {
        if (w.convert) {
            Converted& cached = _converted[w.image->Id()];
            cached.image = w.image;
            cached.version = w.image->Version();
            cached.lastUsed = _frame;
            cached.pixels = std::move(w.converted);
        }
        for (std::size_t i = 0; i < w.bakes.size(); ++i) {
            _bakedBytes += w.baked[i].HeldBytes();
            _baked.emplace(w.bakes[i].key, Baked{std::move(w.baked[i]), _frame});
        }
    }
    work.clear();
#if defined(__GLIBC__)
    // The helpers' scratch went back to their heaps, which keep it from the system until trimmed: a few
    // scenes' worth of bursts would otherwise hold tens of MB that nothing uses.
    if (!threads.empty()) malloc_trim(0);
#endif
}

void SoftwareRenderer::DropUnused() {
    // Counted anew: a blit adds its picture's row runs after the picture was baked.
    _bakedBytes = 0;
    for (const auto& entry : _baked)
        _bakedBytes += entry.second.pixels.HeldBytes();
    while (_bakedBytes > _bakedByteCap && !_baked.empty()) {
        auto oldest = std::min_element(_baked.begin(), _baked.end(), [](const auto& a, const auto& b) {
            return a.second.lastUsed < b.second.lastUsed;
        });
        _bakedBytes -= oldest->second.pixels.HeldBytes();
        _baked.erase(oldest);
    }
    for (auto it = _baked.begin(); it != _baked.end();) {
        if (_frame - it->second.lastUsed > kKeepBakedFrames) {
            _bakedBytes -= it->second.pixels.HeldBytes();
            it = _baked.erase(it);
        } else {
            ++it;
        }
    }
    // Gone images cannot come back under the same id, so their pixels go at once.
    std::erase_if(_converted, [this](const auto& entry) {
        return entry.second.image.expired() || _frame - entry.second.lastUsed > kKeepConvertedFrames;
    });
}

} // namespace Engine
