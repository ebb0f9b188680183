// The rasterizer's loops over premultiplied pixels (see Rasterizer.h).
// Sections: packed-pixel arithmetic · compositing a row · pixel images and their half-size levels ·
// fills and blits · upright quads (separable bilinear) · any quad (edges, row spans, sampled runs).
#include "platform/raster/Rasterizer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Engine {

namespace {

// ---- packed-pixel arithmetic ------------------------------------------------------------------------
// Red and blue (or alpha and green) share one multiply: each sits in its own 16-bit lane.

constexpr std::uint32_t kRedBlue = 0x00FF00FFu;

// To the nearest integer, inline (std::lround is a library call, made per row and per column here).
// Clamped far beyond any picture, so that a degenerate quad cannot overflow the fixed-point steps.
inline std::int64_t Round(float v) {
    v = std::clamp(v, -1.0e12f, 1.0e12f);
    return static_cast<std::int64_t>(v >= 0.0f ? v + 0.5f : v - 0.5f);
}

// Every channel times `k` / 256, k in 0..256.
inline std::uint32_t ScaleAll(std::uint32_t p, std::uint32_t k) {
    return (((p & kRedBlue) * k >> 8) & kRedBlue) | ((((p >> 8) & kRedBlue) * k) & ~kRedBlue);
}

// Premultiplied source over the destination.
inline std::uint32_t Over(std::uint32_t dst, std::uint32_t src) {
    return src + ScaleAll(dst, 256u - (src >> 24));
}

// The source's colour added, each channel saturating; the destination stays opaque.
inline std::uint32_t Add(std::uint32_t dst, std::uint32_t src) {
    std::uint32_t rb = (dst & kRedBlue) + (src & kRedBlue);
    std::uint32_t carry = rb & 0x01000100u;
    rb = (rb | (carry - (carry >> 8))) & kRedBlue;
    std::uint32_t g = (dst & 0xFF00u) + (src & 0xFF00u);
    carry = g & 0x10000u;
    g = (g | (carry - (carry >> 8))) & 0xFF00u;
    return 0xFF000000u | rb | g;
}

// Four texels weighted by wx (left to right) and wy (top to bottom), 0..256 each: all four channels in
// 16-bit lanes of one 64-bit word, so each texel costs one multiply.
inline std::uint64_t Spread(std::uint32_t p) {
    return (p & kRedBlue) | (static_cast<std::uint64_t>(p & ~kRedBlue) << 24);
}
inline std::uint32_t Bilinear(std::uint32_t t00, std::uint32_t t10, std::uint32_t t01, std::uint32_t t11,
                              std::uint32_t wx, std::uint32_t wy) {
    const std::uint32_t w11 = (wx * wy) >> 8;
    const std::uint32_t w10 = wx - w11;
    const std::uint32_t w01 = wy - w11;
    const std::uint32_t w00 = 256u - wx - wy + w11;
    const std::uint64_t sum = Spread(t00) * w00 + Spread(t10) * w10 + Spread(t01) * w01 + Spread(t11) * w11;
    const std::uint64_t lanes = (sum >> 8) & 0x00FF00FF00FF00FFull;
    return static_cast<std::uint32_t>((lanes & kRedBlue) | ((lanes >> 24) & ~kRedBlue));
}

#if (defined(__clang__) || (defined(__GNUC__) && __GNUC__ >= 12))
// Four pixels at a time in 16-byte vectors (SSE2 on x86, NEON on ARM), bytes widened to 16-bit lanes.
#define FB_PIXEL_VECTORS 1
using U8x16 = std::uint8_t __attribute__((vector_size(16)));
using U8x8 = std::uint8_t __attribute__((vector_size(8)));
using U16x8 = std::uint16_t __attribute__((vector_size(16)));
static_assert(std::endian::native == std::endian::little, "pixel bytes are read as B, G, R, A");

inline U8x16 Load4(const std::uint32_t* p) {
    U8x16 v;
    std::memcpy(&v, p, 16);
    return v;
}
inline void Store4(std::uint32_t* p, U8x16 v) {
    std::memcpy(p, &v, 16);
}
#ifdef __SSE2__
// Widening and narrowing are single instructions here; the generic forms compile to long shuffles.
inline U16x8 Low(U8x16 v) {
    return reinterpret_cast<U16x8>(_mm_unpacklo_epi8(reinterpret_cast<__m128i>(v), _mm_setzero_si128()));
}
inline U16x8 High(U8x16 v) {
    return reinterpret_cast<U16x8>(_mm_unpackhi_epi8(reinterpret_cast<__m128i>(v), _mm_setzero_si128()));
}
inline U8x16 Narrow(U16x8 low, U16x8 high) { // every lane is at most 255
    return reinterpret_cast<U8x16>(
        _mm_packus_epi16(reinterpret_cast<__m128i>(low), reinterpret_cast<__m128i>(high)));
}
#else
inline U16x8 Low(U8x16 v) {
    return __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7), U16x8);
}
inline U16x8 High(U8x16 v) {
    return __builtin_convertvector(__builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15), U16x8);
}
inline U8x16 Narrow(U16x8 low, U16x8 high) {
    const U8x8 a = __builtin_convertvector(low, U8x8);
    const U8x8 b = __builtin_convertvector(high, U8x8);
    return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}
#endif
// Every lane times k / 256.
inline U8x16 Scale4(U8x16 v, std::uint16_t k) {
    return Narrow((Low(v) * k) >> 8, (High(v) * k) >> 8);
}
inline U8x16 Over4(U8x16 dst, U8x16 src) {
    const U16x8 s = Low(src), t = High(src);
    const U16x8 keepLow = 256 - __builtin_shufflevector(s, s, 3, 3, 3, 3, 7, 7, 7, 7);
    const U16x8 keepHigh = 256 - __builtin_shufflevector(t, t, 3, 3, 3, 3, 7, 7, 7, 7);
    return src + Narrow((Low(dst) * keepLow) >> 8, (High(dst) * keepHigh) >> 8);
}
// Each channel times its factor / 255 (exactly rounded); factors in B, G, R, A order, twice.
inline U8x16 Modulate4(U8x16 v, U16x8 factors) {
    const auto mul = [&](U16x8 x) {
        const U16x8 t = x * factors + 128;
        return (t + (t >> 8)) >> 8;
    };
    return Narrow(mul(Low(v)), mul(High(v)));
}
#ifdef __SSE2__
// Bilinear samples for four pixels stepping (du, dv) from (u, v) (16.16 fixed point), all texels in
// bounds: each pixel's two texels of a row come in one 8-byte load, the weights are spread over each
// pixel's four channels by shuffles, and two pixels go per 16-bit-lane vector.
inline __m128i Bilinear4(const std::uint32_t* pixels, int stride, std::int64_t u, std::int64_t v,
                         std::int64_t du, std::int64_t dv) {
    const auto texel = [&](int k) {
        return pixels + static_cast<std::ptrdiff_t>((v + dv * k) >> 16) * stride + ((u + du * k) >> 16);
    };
    const std::uint32_t *p0 = texel(0), *p1 = texel(1), *p2 = texel(2), *p3 = texel(3);
    const auto pair = [](const std::uint32_t* q) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q));
    };
    // [left, right] of pixels 0 and 1, and of 2 and 3, for the upper and the lower row.
    const __m128i top01 = _mm_unpacklo_epi64(pair(p0), pair(p1)),
                  top23 = _mm_unpacklo_epi64(pair(p2), pair(p3));
    const __m128i bottom01 = _mm_unpacklo_epi64(pair(p0 + stride), pair(p1 + stride));
    const __m128i bottom23 = _mm_unpacklo_epi64(pair(p2 + stride), pair(p3 + stride));
    const auto pick = [](__m128i a, __m128i b, bool right) {
        return _mm_castps_si128(
            right ? _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1))
                  : _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    };
    const __m128i c00 = pick(top01, top23, false), c10 = pick(top01, top23, true);
    const __m128i c01 = pick(bottom01, bottom23, false), c11 = pick(bottom01, bottom23, true);
    // Flat (or clear) under all four pixels: nothing to filter.
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(c00, c10),
                                       _mm_and_si128(_mm_cmpeq_epi32(c00, c01), _mm_cmpeq_epi32(c00, c11)));
    if (_mm_movemask_epi8(same) == 0xFFFF) return c00;
    // The fractions: the low bits of the positions, which 32-bit lanes keep whatever their range.
    const auto lanes = [](std::int64_t a, std::int64_t d) {
        const auto low = [](std::int64_t x) { return static_cast<int>(static_cast<std::uint32_t>(x)); };
        const __m128i at = _mm_set_epi32(low(a + 3 * d), low(a + 2 * d), low(a + d), low(a));
        return _mm_and_si128(_mm_srli_epi32(at, 8), _mm_set1_epi32(0xFF));
    };
    const __m128i w = _mm_packs_epi32(lanes(u, du), lanes(v, dv)); // wx 0..3, wy 0..3
    const __m128i wx = _mm_unpacklo_epi16(w, w), wy = _mm_unpackhi_epi16(w, w);
    const __m128i xLow = _mm_unpacklo_epi32(wx, wx), xHigh = _mm_unpackhi_epi32(wx, wx);
    const __m128i yLow = _mm_unpacklo_epi32(wy, wy), yHigh = _mm_unpackhi_epi32(wy, wy);
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(256);
    // (a * (256 - w) + b * w) / 256 in 16-bit lanes.
    const auto mix = [&](__m128i a, __m128i b, __m128i weight) {
        return _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(one, weight)), _mm_mullo_epi16(b, weight)), 8);
    };
    const __m128i low = mix(mix(_mm_unpacklo_epi8(c00, zero), _mm_unpacklo_epi8(c10, zero), xLow),
                            mix(_mm_unpacklo_epi8(c01, zero), _mm_unpacklo_epi8(c11, zero), xLow), yLow);
    const __m128i high = mix(mix(_mm_unpackhi_epi8(c00, zero), _mm_unpackhi_epi8(c10, zero), xHigh),
                             mix(_mm_unpackhi_epi8(c01, zero), _mm_unpackhi_epi8(c11, zero), xHigh), yHigh);
    return _mm_packus_epi16(low, high);
}
#endif
// Whether all four pixels are clear, or all four opaque.
inline bool AllClear(U8x16 v) {
    std::uint64_t halves[2];
    std::memcpy(halves, &v, 16);
    return (halves[0] | halves[1]) == 0;
}
inline bool AllOpaque(U8x16 v) {
    std::uint64_t halves[2];
    std::memcpy(halves, &v, 16);
    constexpr std::uint64_t kAlphas = 0xFF000000FF000000ull;
    return (halves[0] & halves[1] & kAlphas) == kAlphas;
}
inline U8x16 Add4(U8x16 dst, U8x16 src) {
#ifdef __SSE2__
    U8x16 sum = reinterpret_cast<U8x16>(
        _mm_adds_epu8(reinterpret_cast<__m128i>(dst), reinterpret_cast<__m128i>(src)));
#else
    U8x16 sum = dst + src;
    sum |= reinterpret_cast<U8x16>(sum < dst); // saturate
#endif
    const U8x16 opaque = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    return sum | opaque;
}
#endif

// 0..255 to a factor 0..256 (255 becomes exactly 1).
inline std::uint32_t Factor(std::uint32_t v) {
    return v + (v >> 7);
}

// a * b / 255, rounded, for a and b in 0..255.
inline std::uint32_t Mul255(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t x = a * b + 128u;
    return (x + (x >> 8)) >> 8;
}

// A tint on premultiplied pixels: each colour channel times colour times alpha, alpha times alpha
// (0..255 each), and the same as factors 0..256 for the packed paths.
struct Modulation {
    std::uint32_t r = 255, g = 255, b = 255, a = 255;
    std::uint32_t alphaFactor = 256;
    bool Identity() const { return r == 255 && g == 255 && b == 255 && a == 255; }
    bool AlphaOnly() const { return r == a && g == a && b == a; }
};

Modulation ModulationOf(Color c) {
    return {Mul255(c.r, c.a), Mul255(c.g, c.a), Mul255(c.b, c.a), c.a, Factor(c.a)};
}

inline std::uint32_t Modulate(std::uint32_t p, const Modulation& m) {
    const std::uint32_t a = Mul255(p >> 24, m.a);
    const std::uint32_t r = Mul255((p >> 16) & 0xFFu, m.r);
    const std::uint32_t g = Mul255((p >> 8) & 0xFFu, m.g);
    const std::uint32_t b = Mul255(p & 0xFFu, m.b);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// The tint's own premultiplied colour (what it gives on plain white).
inline std::uint32_t Premultiplied(const Modulation& m) {
    return (m.a << 24) | (m.r << 16) | (m.g << 8) | m.b;
}

// ---- compositing a row ------------------------------------------------------------------------------

// n premultiplied pixels from `src` onto `dst` under one modulation. The loops are kept plain so the
// compiler can vectorise them.
void CompositeRow(std::uint32_t* dst, const std::uint32_t* src, int n, const Modulation& m, EBlend blend,
                  bool opaqueSource) {
    int i = 0;
    const bool identity = m.Identity();
    const bool alphaOnly = m.AlphaOnly();
    const auto k = static_cast<std::uint16_t>(m.alphaFactor);
#ifdef FB_PIXEL_VECTORS
    const auto b16 = static_cast<std::uint16_t>(m.b), g16 = static_cast<std::uint16_t>(m.g),
               r16 = static_cast<std::uint16_t>(m.r), a16 = static_cast<std::uint16_t>(m.a);
    const U16x8 factors = {b16, g16, r16, a16, b16, g16, r16, a16};
    const auto tinted = [&](const std::uint32_t* p) {
        return identity ? Load4(p) : alphaOnly ? Scale4(Load4(p), k) : Modulate4(Load4(p), factors);
    };
#endif
    if (blend == EBlend::Additive) {
#ifdef FB_PIXEL_VECTORS
        for (; i + 4 <= n; i += 4) {
            const U8x16 s = tinted(src + i);
            if (AllClear(s)) continue;
            Store4(dst + i, Add4(Load4(dst + i), s));
        }
#endif
        for (; i < n; ++i)
            dst[i] = Add(dst[i], identity    ? src[i]
                                 : alphaOnly ? ScaleAll(src[i], m.alphaFactor)
                                             : Modulate(src[i], m));
        return;
    }
    if (identity && opaqueSource) {
        std::memcpy(dst, src, static_cast<std::size_t>(n) * 4u);
        return;
    }
    if (alphaOnly && opaqueSource) {
        // One alpha for the whole row: a cross-fade of two pictures.
        const std::uint32_t keep = 256u - ((255u * m.alphaFactor) >> 8);
#ifdef FB_PIXEL_VECTORS
        const auto kd = static_cast<std::uint16_t>(keep);
        for (; i + 4 <= n; i += 4) {
            const U8x16 s = Load4(src + i), d = Load4(dst + i);
            Store4(dst + i, Narrow((Low(s) * k + Low(d) * kd) >> 8, (High(s) * k + High(d) * kd) >> 8));
        }
#endif
        for (; i < n; ++i)
            dst[i] = ScaleAll(src[i], m.alphaFactor) + ScaleAll(dst[i], keep);
        return;
    }
#ifdef FB_PIXEL_VECTORS
    // Clear and opaque stretches (a sprite's margins, a panel's inside) need no blending.
    for (; i + 4 <= n; i += 4) {
        const U8x16 s = tinted(src + i);
        if (AllClear(s)) continue;
        Store4(dst + i, AllOpaque(s) ? s : Over4(Load4(dst + i), s));
    }
#endif
    for (; i < n; ++i)
        dst[i] = Over(dst[i], identity    ? src[i]
                              : alphaOnly ? ScaleAll(src[i], m.alphaFactor)
                                          : Modulate(src[i], m));
}

// Corner colours interpolated over a quad's parameters s (left to right) and t (top to bottom).
struct CornerColors {
    float c[4][4]{}; // [corner][channel]: top-left, top-right, bottom-right, bottom-left

    explicit CornerColors(const std::array<Color, 4>& colors) {
        for (int k = 0; k < 4; ++k) {
            const Color& col = colors[static_cast<std::size_t>(k)];
            c[k][0] = col.r;
            c[k][1] = col.g;
            c[k][2] = col.b;
            c[k][3] = col.a;
        }
    }
    Modulation At(float s, float t) const {
        s = std::clamp(s, 0.0f, 1.0f);
        t = std::clamp(t, 0.0f, 1.0f);
        std::uint8_t v[4];
        for (int ch = 0; ch < 4; ++ch) {
            const float top = c[0][ch] + (c[1][ch] - c[0][ch]) * s;
            const float bottom = c[3][ch] + (c[2][ch] - c[3][ch]) * s;
            v[ch] = static_cast<std::uint8_t>(std::clamp(top + (bottom - top) * t + 0.5f, 0.0f, 255.0f));
        }
        return ModulationOf(Color{v[0], v[1], v[2], v[3]});
    }
};

bool SameColors(const std::array<Color, 4>& c) {
    return c[0] == c[1] && c[0] == c[2] && c[0] == c[3];
}

// One axis of an upright stretch: for each output pixel, the two source pixels and the weight between.
struct Taps {
    std::vector<int> first, second;
    std::vector<std::uint32_t> weight;
    std::vector<float> param; // 0..1 across the quad, for corner colours

    // Output pixels [from, to) of a quad spanning [start, start + length) that shows source
    // [srcStart, srcStart + srcLength), samples clamped to [lo, hi].
    void Build(int from, int to, float start, float length, float srcStart, float srcLength, int lo, int hi,
               bool flip) {
        const auto n = static_cast<std::size_t>(std::max(0, to - from));
        first.resize(n);
        second.resize(n);
        weight.resize(n);
        param.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            float f = (static_cast<float>(from + static_cast<int>(i)) + 0.5f - start) / length;
            if (flip) f = 1.0f - f;
            param[i] = f; // colours follow the source's corners, mirrored with it
            const float u = srcStart + f * srcLength - 0.5f;
            const float base = std::floor(u);
            const int iu = static_cast<int>(base);
            first[i] = std::clamp(iu, lo, hi);
            second[i] = std::clamp(iu + 1, lo, hi);
            weight[i] = static_cast<std::uint32_t>(Round((u - base) * 256.0f));
        }
    }
};

// The whole pixels a source rectangle covers, inside the image.
void SourceBounds(const PixelImage& image, const Rect& source, int& x0, int& y0, int& x1, int& y1) {
    x0 = std::clamp(static_cast<int>(std::floor(source.x)), 0, image.width - 1);
    y0 = std::clamp(static_cast<int>(std::floor(source.y)), 0, image.height - 1);
    x1 = std::clamp(static_cast<int>(std::ceil(source.x + source.width)) - 1, x0, image.width - 1);
    y1 = std::clamp(static_cast<int>(std::ceil(source.y + source.height)) - 1, y0, image.height - 1);
}

// One output row of an upright stretch.
// Two pixels, from a to b by w / 256, one multiply each.
inline std::uint32_t Lerp2(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint64_t lanes = ((Spread(a) * (256u - w) + Spread(b) * w) >> 8) & 0x00FF00FF00FF00FFull;
    return static_cast<std::uint32_t>((lanes & kRedBlue) | ((lanes >> 24) & ~kRedBlue));
}

// One output row of an upright stretch: the two source rows mixed first (over the columns used,
// four pixels a step), then each output pixel from two neighbours of that mix.
void SampleRow(const PixelImage& image, const Taps& xs, int rowA, int rowB, std::uint32_t wy,
               std::vector<std::uint32_t>& mixed, std::uint32_t* out) {
    const std::size_t n = xs.first.size();
    if (n == 0) return;
    const std::uint32_t* a =
        image.pixels.data() + static_cast<std::size_t>(rowA) * static_cast<std::size_t>(image.width);
    const std::uint32_t* b =
        image.pixels.data() + static_cast<std::size_t>(rowB) * static_cast<std::size_t>(image.width);
    const std::uint32_t* row = a;
    if (wy != 0 && rowA != rowB) {
        const int lo = std::min(xs.first.front(), xs.first.back());
        const int hi = std::max(xs.second.front(), xs.second.back());
        mixed.resize(static_cast<std::size_t>(image.width));
        int x = lo;
#ifdef FB_PIXEL_VECTORS
        const auto wb = static_cast<std::uint16_t>(wy), wa = static_cast<std::uint16_t>(256u - wy);
        for (; x + 4 <= hi + 1; x += 4) {
            const U8x16 p = Load4(a + x), q = Load4(b + x);
            Store4(mixed.data() + x,
                   Narrow((Low(p) * wa + Low(q) * wb) >> 8, (High(p) * wa + High(q) * wb) >> 8));
        }
#endif
        for (; x <= hi; ++x)
            mixed[static_cast<std::size_t>(x)] = Lerp2(a[x], b[x], wy);
        row = mixed.data();
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t p = row[xs.first[i]], q = row[xs.second[i]];
        out[i] = p == q ? p : Lerp2(p, q, xs.weight[i]);
    }
}

} // namespace

// ---- pixel images -----------------------------------------------------------------------------------

PixelImage PixelImage::FromStraight(const std::uint8_t* bytes, int width, int height, int pitchBytes,
                                    EOrder order) {
    PixelImage image;
    if (!bytes || width <= 0 || height <= 0) return image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    bool opaque = true;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bytes + static_cast<std::ptrdiff_t>(y) * pitchBytes;
        std::uint32_t* out =
            image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* px = row + x * 4;
            std::uint32_t r, g, b, a;
            if (order == EOrder::Rgba) {
                r = px[0], g = px[1], b = px[2], a = px[3];
            } else {
                std::uint32_t word;
                std::memcpy(&word, px, 4);
                a = word >> 24, r = (word >> 16) & 0xFFu, g = (word >> 8) & 0xFFu, b = word & 0xFFu;
            }
            if (a != 255) opaque = false;
            r = (r * a + 127u) / 255u;
            g = (g * a + 127u) / 255u;
            b = (b * a + 127u) / 255u;
            out[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    image.opaque = opaque;
    return image;
}

const PixelImage& PixelImage::Half() const {
    if (half) return *half;
    auto out = std::make_shared<PixelImage>();
    out->width = std::max(1, (width + 1) / 2);
    out->height = std::max(1, (height + 1) / 2);
    out->opaque = opaque;
    out->pixels.resize(static_cast<std::size_t>(out->width) * static_cast<std::size_t>(out->height));
    const auto at = [&](int x, int y) {
        return pixels[static_cast<std::size_t>(std::min(y, height - 1)) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(std::min(x, width - 1))];
    };
    for (int y = 0; y < out->height; ++y) {
        for (int x = 0; x < out->width; ++x) {
            const std::uint32_t a = at(2 * x, 2 * y), b = at(2 * x + 1, 2 * y), c = at(2 * x, 2 * y + 1),
                                d = at(2 * x + 1, 2 * y + 1);
            const std::uint32_t rb =
                (((a & kRedBlue) + (b & kRedBlue) + (c & kRedBlue) + (d & kRedBlue) + 0x00020002u) >> 2) &
                kRedBlue;
            const std::uint32_t ag = (((a >> 8) & kRedBlue) + ((b >> 8) & kRedBlue) + ((c >> 8) & kRedBlue) +
                                      ((d >> 8) & kRedBlue) + 0x00020002u) >>
                                     2;
            out->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(out->width) +
                        static_cast<std::size_t>(x)] = rb | ((ag & kRedBlue) << 8);
        }
    }
    half = std::move(out);
    return *half;
}

std::size_t PixelImage::HeldBytes() const {
    return pixels.capacity() * sizeof(std::uint32_t) + runs.capacity() * sizeof(RowRuns) +
           (half ? half->HeldBytes() : 0u);
}

const std::vector<PixelImage::RowRuns>& PixelImage::Runs() const {
    if (!runs.empty() || height <= 0) return runs;
    runs.resize(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row =
            pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        RowRuns& r = runs[static_cast<std::size_t>(y)];
        r.begin = 0;
        while (r.begin < width && row[r.begin] == 0)
            ++r.begin;
        r.end = width;
        while (r.end > r.begin && row[r.end - 1] == 0)
            --r.end;
        r.opaqueBegin = r.begin;
        while (r.opaqueBegin < r.end && (row[r.opaqueBegin] >> 24) != 255u)
            ++r.opaqueBegin;
        r.opaqueEnd = r.opaqueBegin;
        while (r.opaqueEnd < r.end && (row[r.opaqueEnd] >> 24) == 255u)
            ++r.opaqueEnd;
    }
    return runs;
}

namespace {

// The level of `image` to sample when `factor` source pixels fall on one output pixel, and how its
// coordinates relate to the full picture's.
const PixelImage* LevelFor(const PixelImage* image, float factor, float& scale) {
    scale = 1.0f;
    while (image && factor >= 2.0f && image->width > 1 && image->height > 1) {
        image = &image->Half();
        factor *= 0.5f;
        scale *= 0.5f;
    }
    return image;
}

Rect Scaled(const Rect& r, float k) {
    return {r.x * k, r.y * k, r.width * k, r.height * k};
}

} // namespace

// ---- fills and blits --------------------------------------------------------------------------------

Rasterizer::Rasterizer(std::uint32_t* pixels, int width, int height, int pitchPixels)
    : _pixels(pixels), _width(width), _height(height), _pitch(pitchPixels), _clip(Bounds()) {}

void Rasterizer::Fill(const PixelRect& rect, Color color, EBlend blend) {
    const PixelRect r = rect.Intersect(_clip);
    if (r.Empty() || (color.a == 0)) return;
    const std::uint32_t src = Premultiplied(ModulationOf(color));
    const int n = r.x1 - r.x0;
    if (blend == EBlend::Alpha && color.a == 255) {
        for (int y = r.y0; y < r.y1; ++y)
            std::fill_n(Row(y) + r.x0, n, 0xFF000000u | src);
        return;
    }
    const std::uint32_t keep = 256u - (src >> 24);
#ifdef FB_PIXEL_VECTORS
    U8x16 src4;
    const std::uint32_t four[4] = {src, src, src, src};
    std::memcpy(&src4, four, 16);
#endif
    for (int y = r.y0; y < r.y1; ++y) {
        std::uint32_t* dst = Row(y) + r.x0;
        int i = 0;
        if (blend == EBlend::Additive) {
#ifdef FB_PIXEL_VECTORS
            for (; i + 4 <= n; i += 4)
                Store4(dst + i, Add4(Load4(dst + i), src4));
#endif
            for (; i < n; ++i)
                dst[i] = Add(dst[i], src);
        } else {
#ifdef FB_PIXEL_VECTORS
            for (; i + 4 <= n; i += 4)
                Store4(dst + i, src4 + Scale4(Load4(dst + i), static_cast<std::uint16_t>(keep)));
#endif
            for (; i < n; ++i)
                dst[i] = src + ScaleAll(dst[i], keep);
        }
    }
}

void Rasterizer::Blit(const PixelImage& image, int x, int y, Color tint, EBlend blend) {
    if (tint.a == 0 || image.width <= 0) return;
    const PixelRect r = PixelRect{x, y, x + image.width, y + image.height}.Intersect(_clip);
    if (r.Empty()) return;
    const Modulation m = ModulationOf(tint);
    if (image.opaque) {
        for (int row = r.y0; row < r.y1; ++row) {
            const std::uint32_t* src =
                image.pixels.data() +
                static_cast<std::size_t>(row - y) * static_cast<std::size_t>(image.width) +
                static_cast<std::size_t>(r.x0 - x);
            CompositeRow(Row(row) + r.x0, src, r.x1 - r.x0, m, blend, true);
        }
        return;
    }
    // A sprite's clear margins cost nothing and its opaque inside is blended as an opaque picture is,
    // without a look at each pixel's alpha: the same pixels, fewer branches to mispredict.
    const std::vector<PixelImage::RowRuns>& runs = image.Runs();
    const int shownFrom = r.x0 - x, shownTo = r.x1 - x;
    for (int row = r.y0; row < r.y1; ++row) {
        const std::uint32_t* src =
            image.pixels.data() + static_cast<std::size_t>(row - y) * static_cast<std::size_t>(image.width);
        std::uint32_t* dst = Row(row) + x;
        const PixelImage::RowRuns& run = runs[static_cast<std::size_t>(row - y)];
        const auto part = [&](int from, int to, bool opaque) {
            from = std::max(from, shownFrom);
            to = std::min(to, shownTo);
            if (from < to) CompositeRow(dst + from, src + from, to - from, m, blend, opaque);
        };
        part(run.begin, run.opaqueBegin, false);
        part(run.opaqueBegin, run.opaqueEnd, true);
        part(run.opaqueEnd, run.end, false);
    }
}

// ---- upright quads ----------------------------------------------------------------------------------

void Rasterizer::DrawUpright(const PixelImage* image, const Rect& source, const Rect& dest,
                             const std::array<Color, 4>& colors, EBlend blend, bool flip) {
    if (image && image->width <= 0) return;
    const bool oneColor = SameColors(colors);
    if (oneColor && colors[0].a == 0) return;
    // Pixels whose centres fall inside the quad.
    const PixelRect covered{PixelEdge(dest.x), PixelEdge(dest.y), PixelEdge(dest.x + dest.width),
                            PixelEdge(dest.y + dest.height)};
    const PixelRect r = covered.Intersect(_clip);
    if (r.Empty() || dest.width <= 0.0f || dest.height <= 0.0f) return;
    const int n = r.x1 - r.x0;
    if (!image && oneColor) {
        Fill(r, colors[0], blend);
        return;
    }
    const CornerColors corners(colors);
    // Kept between calls: a frame stretches hundreds of sparks, each would allocate its own.
    thread_local Taps xs, ys;
    int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    float scale = 1.0f;
    image = LevelFor(image, std::min(source.width / dest.width, source.height / dest.height), scale);
    const Rect from = Scaled(source, scale);
    if (image) SourceBounds(*image, from, bx0, by0, bx1, by1);
    xs.Build(r.x0, r.x1, dest.x, dest.width, from.x, from.width, bx0, bx1, flip);
    ys.Build(r.y0, r.y1, dest.y, dest.height, from.y, from.height, by0, by1, false);
    _row.resize(static_cast<std::size_t>(n));
    const Modulation uniform = oneColor ? ModulationOf(colors[0]) : Modulation{};
    for (int y = r.y0; y < r.y1; ++y) {
        const auto j = static_cast<std::size_t>(y - r.y0);
        if (image) {
            SampleRow(*image, xs, ys.first[j], ys.second[j], ys.weight[j], _mixed, _row.data());
        } else {
            std::fill(_row.begin(), _row.end(), 0xFFFFFFFFu);
        }
        if (!oneColor) {
            for (int i = 0; i < n; ++i)
                _row[static_cast<std::size_t>(i)] =
                    Modulate(_row[static_cast<std::size_t>(i)],
                             corners.At(xs.param[static_cast<std::size_t>(i)], ys.param[j]));
        }
        CompositeRow(Row(y) + r.x0, _row.data(), n, uniform, blend, image && image->opaque && oneColor);
    }
}

PixelImage Rasterizer::Resample(const PixelImage* image, const Rect& source, int width, int height,
                                const std::array<Color, 4>& colors, bool flip) {
    PixelImage out;
    if (width <= 0 || height <= 0) return out;
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
    Rasterizer target(out.pixels.data(), width, height, width);
    // Drawn over clear pixels, "over" is a plain copy of the premultiplied samples.
    target.DrawUpright(image, source, {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)},
                       colors, EBlend::Alpha, flip);
    out.opaque =
        std::all_of(out.pixels.begin(), out.pixels.end(), [](std::uint32_t p) { return (p >> 24) == 255u; });
    return out;
}

// ---- any quad ---------------------------------------------------------------------------------------

// A convex polygon (a parallelogram, or a triangle of a quad cut in two) with an affine map from
// output pixels to parameters s, t, and from those to source pixels and corner colours.
struct Rasterizer::Parallelogram {
    std::array<Vec2, 4> points{};
    int count = 4;
    Vec2 origin, axisS, axisT;              // output = origin + s * axisS + t * axisT
    Vec2 uvOrigin, uvS, uvT;                // source = uvOrigin + s * uvS + t * uvT
    std::array<Color, 4> colors{};          // at (s, t) = (0,0), (1,0), (1,1), (0,1)
    int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0; // samples clamped inside
};

void Rasterizer::DrawQuad(const PixelImage* image, const std::array<Vec2, 4>& fullSourcePoints,
                          const Rect& fullSourceBounds, const std::array<Vec2, 4>& corners,
                          const std::array<Color, 4>& colors, EBlend blend) {
    if (image && image->width <= 0) return;
    // Source pixels per output pixel along the quad's two sides, the smaller one.
    const auto ratio = [](Vec2 source, Vec2 output) {
        const float length = output.Length();
        return length > 0.0f ? source.Length() / length : 0.0f;
    };
    float scale = 1.0f;
    image = LevelFor(image,
                     std::min(ratio(fullSourcePoints[1] - fullSourcePoints[0], corners[1] - corners[0]),
                              ratio(fullSourcePoints[3] - fullSourcePoints[0], corners[3] - corners[0])),
                     scale);
    std::array<Vec2, 4> sourcePoints;
    for (std::size_t i = 0; i < 4; ++i)
        sourcePoints[i] = fullSourcePoints[i] * scale;
    const Rect sourceBounds = Scaled(fullSourceBounds, scale);
    if (SameColors(colors) && colors[0].a == 0) return;
    Parallelogram shape;
    if (image) SourceBounds(*image, sourceBounds, shape.bx0, shape.by0, shape.bx1, shape.by1);
    const Vec2 screenGap = corners[0] + corners[2] - corners[1] - corners[3];
    const Vec2 sourceGap = sourcePoints[0] + sourcePoints[2] - sourcePoints[1] - sourcePoints[3];
    if (std::fabs(screenGap.x) + std::fabs(screenGap.y) < 0.01f &&
        std::fabs(sourceGap.x) + std::fabs(sourceGap.y) < 0.01f) {
        shape.points = corners;
        shape.origin = corners[0];
        shape.axisS = corners[1] - corners[0];
        shape.axisT = corners[3] - corners[0];
        shape.uvOrigin = sourcePoints[0];
        shape.uvS = sourcePoints[1] - sourcePoints[0];
        shape.uvT = sourcePoints[3] - sourcePoints[0];
        shape.colors = colors;
        DrawParallelogram(image, shape, blend);
        return;
    }
    // Cut along the diagonal 0-2; both halves compute that edge from the same end points, so no pixel
    // is covered twice.
    const auto colorPlus = [](Color a, Color b, Color c) { // a + b - c, per channel
        const auto ch = [](int x, int y, int z) {
            return static_cast<std::uint8_t>(std::clamp(x + y - z, 0, 255));
        };
        return Color{ch(a.r, b.r, c.r), ch(a.g, b.g, c.g), ch(a.b, b.b, c.b), ch(a.a, b.a, c.a)};
    };
    for (int half = 0; half < 2; ++half) {
        const std::size_t b = half == 0 ? 1 : 2;
        const std::size_t c = half == 0 ? 2 : 3;
        shape.count = 3;
        shape.points = {corners[0], corners[b], corners[c], corners[c]};
        shape.origin = corners[0];
        shape.axisS = corners[b] - corners[0];
        shape.axisT = corners[c] - corners[0];
        shape.uvOrigin = sourcePoints[0];
        shape.uvS = sourcePoints[b] - sourcePoints[0];
        shape.uvT = sourcePoints[c] - sourcePoints[0];
        // Colours affine over the triangle.
        shape.colors = {colors[0], colors[b], colorPlus(colors[b], colors[c], colors[0]), colors[c]};
        DrawParallelogram(image, shape, blend);
    }
}

namespace {

// The sides of a parallelogram or triangle, top end first; a level one crosses no row of pixel
// centres. An unused one is level.
struct Edges {
    float ax[4]{}, ay[4]{}, by[4]{}, dx[4]{}, dy[4]{1.0f, 1.0f, 1.0f, 1.0f};
};

Edges EdgesOf(const std::array<Vec2, 4>& points, int count) {
    Edges edges;
    for (int k = 0; k < count; ++k) {
        Vec2 a = points[static_cast<std::size_t>(k)];
        Vec2 b = points[static_cast<std::size_t>(k + 1 < count ? k + 1 : 0)];
        if (a.y > b.y) std::swap(a, b);
        if (!(a.y < b.y)) continue;
        edges.ax[k] = a.x, edges.ay[k] = a.y, edges.by[k] = b.y;
        edges.dx[k] = b.x - a.x, edges.dy[k] = b.y - a.y;
    }
    return edges;
}

// Where the row of centres at yc enters and leaves the shape (left > right: it misses it).
inline void Span(const Edges& edges, float yc, float& left, float& right) {
#ifdef __SSE2__
    // All four edges at once, without a branch to mispredict; the same arithmetic as one by one.
    const auto load = [](const float* f) { return _mm_loadu_ps(f); };
    const __m128 y = _mm_set1_ps(yc), ay = load(edges.ay);
    const __m128 crosses = _mm_and_ps(_mm_cmplt_ps(ay, y), _mm_cmple_ps(y, load(edges.by)));
    const __m128 x =
        _mm_add_ps(load(edges.ax), _mm_div_ps(_mm_mul_ps(_mm_sub_ps(y, ay), load(edges.dx)), load(edges.dy)));
    __m128 l = _mm_or_ps(_mm_and_ps(crosses, x), _mm_andnot_ps(crosses, _mm_set1_ps(1e30f)));
    __m128 r = _mm_or_ps(_mm_and_ps(crosses, x), _mm_andnot_ps(crosses, _mm_set1_ps(-1e30f)));
    l = _mm_min_ps(l, _mm_shuffle_ps(l, l, _MM_SHUFFLE(1, 0, 3, 2)));
    r = _mm_max_ps(r, _mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 0, 3, 2)));
    left = _mm_cvtss_f32(_mm_min_ss(l, _mm_shuffle_ps(l, l, _MM_SHUFFLE(2, 3, 0, 1))));
    right = _mm_cvtss_f32(_mm_max_ss(r, _mm_shuffle_ps(r, r, _MM_SHUFFLE(2, 3, 0, 1))));
#else
    left = 1e30f, right = -1e30f;
    for (int k = 0; k < 4; ++k) {
        if (!(edges.ay[k] < yc && yc <= edges.by[k])) continue;
        const float x = edges.ax[k] + (yc - edges.ay[k]) * edges.dx[k] / edges.dy[k];
        left = std::min(left, x);
        right = std::max(right, x);
    }
#endif
}

// A row of `n` samples of `image` from (u, v) in steps of (du, dv), 16.16 fixed point, each bilinear
// and kept inside the box [bx0, bx1] x [by0, by1].
struct SampleBox {
    int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
};

inline void SampleRun(const PixelImage& image, const SampleBox& box, std::int64_t u, std::int64_t v,
                      std::int64_t du, std::int64_t dv, int n, std::vector<std::uint32_t>& row) {
    const std::uint32_t* pixels = image.pixels.data();
    const int stride = image.width;
    // Inside these, all four texels are in bounds and need no clamping.
    const auto spanX = static_cast<unsigned>(box.bx1 - box.bx0);
    const auto spanY = static_cast<unsigned>(box.by1 - box.by0);
    const auto inside = [&](int i) {
        const std::int64_t pu = u + du * i, pv = v + dv * i;
        return static_cast<unsigned>(static_cast<int>(pu >> 16) - box.bx0) < spanX &&
               static_cast<unsigned>(static_cast<int>(pv >> 16) - box.by0) < spanY;
    };
    // One pixel; `clamped` when a texel may lie outside.
    const auto sample = [&](int i, bool clamped) {
        const std::int64_t pu = u + du * i, pv = v + dv * i;
        const auto iu = static_cast<int>(pu >> 16), iv = static_cast<int>(pv >> 16);
        std::uint32_t t00, t10, t01, t11;
        if (!clamped) {
            const std::uint32_t* p = pixels + static_cast<std::ptrdiff_t>(iv) * stride + iu;
            t00 = p[0], t10 = p[1], t01 = p[stride], t11 = p[stride + 1];
        } else {
            const int xa = std::clamp(iu, box.bx0, box.bx1), xb = std::clamp(iu + 1, box.bx0, box.bx1);
            const int ya = std::clamp(iv, box.by0, box.by1), yb = std::clamp(iv + 1, box.by0, box.by1);
            const std::uint32_t* ra = pixels + static_cast<std::ptrdiff_t>(ya) * stride;
            const std::uint32_t* rb = pixels + static_cast<std::ptrdiff_t>(yb) * stride;
            t00 = ra[xa], t10 = ra[xb], t01 = rb[xa], t11 = rb[xb];
        }
        // Flat areas (and clear ones) need no filtering: flat-shaded art is mostly that.
        return t00 == t10 && t00 == t01 && t00 == t11
                   ? t00
                   : Bilinear(t00, t10, t01, t11, static_cast<std::uint32_t>((pu >> 8) & 0xFF),
                              static_cast<std::uint32_t>((pv >> 8) & 0xFF));
    };
    // The pixels whose texels are all inside are one run (the span is straight, the bounds a box):
    // they need no clamping and go four at a time.
    int first = 0, last = n;
    while (first < n && !inside(first))
        ++first;
    while (last > first && !inside(last - 1))
        --last;
    row.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < first; ++i)
        row[static_cast<std::size_t>(i)] = sample(i, true);
    for (int i = last; i < n; ++i)
        row[static_cast<std::size_t>(i)] = sample(i, true);
    int i = first;
#if defined(FB_PIXEL_VECTORS) && defined(__SSE2__)
    const auto four = [&](int at) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.data() + at),
                         Bilinear4(pixels, stride, u + du * at, v + dv * at, du, dv));
    };
    for (; i + 4 <= last; i += 4)
        four(i);
    // The last few as four ending at the run's end: those sampled twice come out the same.
    if (i < last && last - first >= 4) {
        four(last - 4);
        i = last;
    }
#endif
    for (; i < last; ++i)
        row[static_cast<std::size_t>(i)] = sample(i, false);
}

// Steps that leave the range of whole pixels belong to a quad too thin to show.
inline bool Far(std::int64_t a, std::int64_t d, int n) {
    constexpr std::int64_t kLimit = std::int64_t{1} << 44;
    return a < -kLimit || a > kLimit || a + d * n < -kLimit || a + d * n > kLimit;
}

} // namespace

void Rasterizer::DrawParallelogram(const PixelImage* image, const Parallelogram& shape, EBlend blend) {
    const float det = shape.axisS.x * shape.axisT.y - shape.axisS.y * shape.axisT.x;
    if (std::fabs(det) < 1e-6f) return;
    // Output pixels to parameters.
    const float dsdx = shape.axisT.y / det, dsdy = -shape.axisT.x / det;
    const float dtdx = -shape.axisS.y / det, dtdy = shape.axisS.x / det;
    // Parameters to source pixels (sample positions are pixel centres).
    const float dudx = dsdx * shape.uvS.x + dtdx * shape.uvT.x,
                dvdx = dsdx * shape.uvS.y + dtdx * shape.uvT.y;

    float top = shape.points[0].y, bottom = top;
    for (int k = 1; k < shape.count; ++k) {
        top = std::min(top, shape.points[static_cast<std::size_t>(k)].y);
        bottom = std::max(bottom, shape.points[static_cast<std::size_t>(k)].y);
    }
    const int y0 = std::max(_clip.y0, PixelEdge(top));
    const int y1 = std::min(_clip.y1, PixelEdge(bottom));
    const bool oneColor = SameColors(shape.colors);
    const Modulation uniform = oneColor ? ModulationOf(shape.colors[0]) : Modulation{};
    const CornerColors corners(shape.colors);
    constexpr float kFixed = 65536.0f;
    const auto du = Round(dudx * kFixed);
    const auto dv = Round(dvdx * kFixed);
    const Edges edges = EdgesOf(shape.points, shape.count);
    const SampleBox box{shape.bx0, shape.by0, shape.bx1, shape.by1};
    for (int y = y0; y < y1; ++y) {
        const float yc = static_cast<float>(y) + 0.5f;
        float left = 0.0f, right = 0.0f;
        Span(edges, yc, left, right);
        if (right < left) continue;
        const int x0 = std::max(_clip.x0, PixelEdge(left));
        const int x1 = std::min(_clip.x1, PixelEdge(right));
        if (x1 <= x0) continue;
        const int n = x1 - x0;
        const float px = static_cast<float>(x0) + 0.5f - shape.origin.x;
        const float py = yc - shape.origin.y;
        const float s0 = px * dsdx + py * dsdy;
        const float t0 = px * dtdx + py * dtdy;
        if (!image) {
            _row.assign(static_cast<std::size_t>(n), 0xFFFFFFFFu);
        } else {
            const float u0 = shape.uvOrigin.x + s0 * shape.uvS.x + t0 * shape.uvT.x - 0.5f;
            const float v0 = shape.uvOrigin.y + s0 * shape.uvS.y + t0 * shape.uvT.y - 0.5f;
            const auto u = Round(u0 * kFixed);
            const auto v = Round(v0 * kFixed);
            if (Far(u, du, n) || Far(v, dv, n)) continue;
            SampleRun(*image, box, u, v, du, dv, n, _row);
        }
        // The shape's corner colours over the row, where it has more than one.
        if (!oneColor) {
            for (int k = 0; k < n; ++k) {
                auto& pixel = _row[static_cast<std::size_t>(k)];
                pixel = Modulate(
                    pixel, corners.At(s0 + static_cast<float>(k) * dsdx, t0 + static_cast<float>(k) * dtdx));
            }
        }
        CompositeRow(Row(y) + x0, _row.data(), n, uniform, blend, false);
    }
}

} // namespace Engine
