// stb_truetype behind IGlyphSource: font files read once per process, pen positions with kerning at
// fractional pixels, runs rasterised glyph by glyph, outlines by growing the coverage.
#include "platform/raster/StbGlyphSource.h"

// The implementation lives here, private to this file.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <stb_truetype.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace Engine {

namespace {

// A font file's bytes: mapped, so only the pages of the glyphs drawn are read into memory (a CJK
// collection holds twenty megabytes), or read whole where mapping fails.
class Bytes {
public:
    // A copy would unmap the same pages a second time when destroyed.
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    ~Bytes() {
        if (_mapped) ::munmap(_mapped, _size);
    }
    const unsigned char* data() const {
        return _mapped ? static_cast<const unsigned char*>(_mapped) : _copy.data();
    }
    std::size_t size() const { return _size; }

    // Returns null with `error` set when the file cannot be opened or yields no bytes. The result
    // is shared, and the mapping lasts as long as its last owner.
    static std::shared_ptr<const Bytes> Open(const std::filesystem::path& file, std::string& error) {
        auto bytes = std::shared_ptr<Bytes>(new Bytes());
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = file.string() + ": cannot be read";
            return nullptr;
        }
        struct stat info {};
        // mmap refuses a length of zero, so an empty file skips it and is reported further down.
        if (::fstat(fd, &info) == 0 && info.st_size > 0) {
            bytes->_size = static_cast<std::size_t>(info.st_size);
            // A mapping stays valid after its descriptor is closed, which is why the descriptor
            // need not be kept.
            void* mapped = ::mmap(nullptr, bytes->_size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (mapped != MAP_FAILED) bytes->_mapped = mapped;
        }
        ::close(fd);
        // Reached when fstat or mmap failed, or the reported size was zero. The size is then taken
        // from what was really read.
        if (!bytes->_mapped) {
            std::ifstream in(file, std::ios::binary);
            bytes->_copy.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            bytes->_size = bytes->_copy.size();
        }
        if (bytes->_size == 0) {
            error = file.string() + ": empty";
            return nullptr;
        }
        return bytes;
    }

private:
    Bytes() = default;
    void* _mapped = nullptr;
    std::size_t _size = 0;
    std::vector<unsigned char> _copy;
};

// Every platform and canvas of the process shares one mapping of each file.
std::shared_ptr<const Bytes> ReadFont(const std::filesystem::path& file, std::string& error) {
    static std::mutex mutex;
    // Weak pointers let a font go once no face uses it; the next request finds the entry expired
    // and opens the file again.
    static std::map<std::string, std::weak_ptr<const Bytes>> open;
    // Held while the file is opened too, so two threads asking for the same font cannot both map
    // it.
    const std::lock_guard lock(mutex);
    if (auto known = open[file.string()].lock()) return known;
    auto bytes = Bytes::Open(file, error);
    if (bytes) open[file.string()] = bytes;
    return bytes;
}

// Reads the sequence length from the lead byte's top bits. A stray continuation byte counts as
// one, so the decoder moves on past it.
std::size_t CodepointLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// Decodes UTF-8 without ever failing: E2 82 AC gives (2 << 12) | (2 << 6) | 0x2C, which is 0x20AC.
// Continuation bytes are masked, not checked, and a stray byte comes out as its own value.
std::vector<char32_t> Codepoints(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        // Cut to the bytes that remain, so a string ending inside a character is not read past its
        // end. At least one byte always remains here, so the loop advances.
        const std::size_t length = std::min(CodepointLength(static_cast<unsigned char>(s[i])), s.size() - i);
        const auto b = [&](std::size_t k) {
            return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]));
        };
        char32_t cp = 0xFFFD;
        switch (length) {
        case 1:
            cp = b(0);
            break;
        case 2:
            cp = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
            break;
        case 3:
            cp = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
            break;
        case 4:
            cp = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
            break;
        default:
            break;
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

// Every pixel within `radius` of a covered one, weighted by how far inside the disc it lies: the
// stroke an outline pass draws under the fill.
GlyphCoverage Grow(const GlyphCoverage& fill, int radius) {
    // The result is larger by `radius` on every side, and the fill's pixel (x, y) lies at (x +
    // radius, y + radius) in it.
    GlyphCoverage out;
    out.width = fill.width + 2 * radius;
    out.height = fill.height + 2 * radius;
    out.alpha.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
    struct Offset {
        int dx, dy;
        int weight; // 0..256
    };
    std::vector<Offset> disc;
    // The extra half pixel softens the rim. For radius 1 the centre weighs 256, a direct neighbour
    // 128 (1.5 - 1) and a diagonal one 21 (1.5 - 1.414).
    const float reach = static_cast<float>(radius) + 0.5f;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const float w = std::clamp(reach - std::sqrt(static_cast<float>(dx * dx + dy * dy)), 0.0f, 1.0f);
            if (w > 0.0f) disc.push_back({dx, dy, static_cast<int>(w * 256.0f)});
        }
    }
    for (int y = 0; y < fill.height; ++y) {
        for (int x = 0; x < fill.width; ++x) {
            const int a = fill.alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(fill.width) +
                                     static_cast<std::size_t>(x)];
            if (a == 0) continue;
            for (const Offset& o : disc) {
                std::uint8_t& dst = out.alpha[static_cast<std::size_t>(y + radius + o.dy) *
                                                  static_cast<std::size_t>(out.width) +
                                              static_cast<std::size_t>(x + radius + o.dx)];
                // The strongest contribution wins; adding them up would overflow a byte where
                // discs overlap. A weight of 256 keeps the coverage unchanged: 255 * 256 >> 8 is
                // 255.
                dst = std::max(dst, static_cast<std::uint8_t>((a * o.weight) >> 8));
            }
        }
    }
    return out;
}

} // namespace

struct StbGlyphSource::Face {
    // stb_truetype keeps pointers into the font data and copies nothing, so the bytes must live as
    // long as `info`.
    std::shared_ptr<const Bytes> bytes;
    stbtt_fontinfo info{};
    bool thicken = false; // bold asked of a file without a bold weight
    // Ascent and descent are in font units, with descent normally negative, so ascent - descent is
    // the full height.
    int ascent = 0;
    int descent = 0;
    std::unordered_map<char32_t, int> glyphs;
    std::unordered_map<int, int> advances; // font units

    // Remembers misses as well: a code point the font lacks is stored as glyph 0, and the cmap is
    // not searched for it again.
    int Glyph(char32_t cp) {
        if (auto found = glyphs.find(cp); found != glyphs.end()) return found->second;
        const int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
        glyphs.emplace(cp, glyph);
        return glyph;
    }
    int Advance(int glyph) {
        if (auto found = advances.find(glyph); found != advances.end()) return found->second;
        int advance = 0;
        int bearing = 0;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
        advances.emplace(glyph, advance);
        return advance;
    }
    // Pen positions of each glyph and after the last, in pixels.
    std::vector<float> Pens(const std::vector<int>& run, float scale) {
        // One entry more than there are glyphs: the last is the pen's end, which gives the run's
        // width, and an empty run still has one.
        std::vector<float> pens(run.size() + 1, 0.0f);
        float x = 0.0f;
        for (std::size_t i = 0; i < run.size(); ++i) {
            pens[i] = x;
            int advance = Advance(run[i]);
            // Kerning depends on the pair, so it stays out of the cached advance. Advances 600 and
            // 500 with kerning -50 at scale 0.02 put the pens at 0, 11 and 21.
            if (i + 1 < run.size()) advance += stbtt_GetGlyphKernAdvance(&info, run[i], run[i + 1]);
            x += static_cast<float>(advance) * scale;
        }
        pens[run.size()] = x;
        return pens;
    }
};

// Looks for a bold file beside the regular one by swapping the word in its name. Without one _bold
// stays empty and bold text is thickened instead.
StbGlyphSource::StbGlyphSource(std::filesystem::path regular) : _regular(std::move(regular)) {
    std::string bold = _regular.filename().string();
    if (const auto at = bold.find("Regular"); at != std::string::npos) {
        bold.replace(at, 7, "Bold");
        // With an error_code, exists reports trouble as false instead of throwing.
        std::error_code ec;
        if (std::filesystem::exists(_regular.parent_path() / bold, ec)) _bold = _regular.parent_path() / bold;
    }
    // Opening the first face now tells at once whether the file is usable.
    _ready = FaceFor(0, false) != nullptr;
}

StbGlyphSource::~StbGlyphSource() = default;

// Opens each pair of face and weight on first use and keeps it. A failure is not kept, so the next
// call tries again, while _error holds on to the first message.
StbGlyphSource::Face* StbGlyphSource::FaceFor(int face, bool bold) {
    const auto key = std::make_tuple(face, bold);
    if (auto found = _faces.find(key); found != _faces.end()) return found->second.get();
    const bool boldFile = bold && !_bold.empty();
    std::string error;
    auto bytes = ReadFont(boldFile ? _bold : _regular, error);
    if (!bytes) {
        if (_error.empty()) _error = error;
        return nullptr;
    }
    auto opened = std::make_unique<Face>();
    opened->bytes = bytes;
    opened->thicken = bold && !boldFile;
    const unsigned char* data = bytes->data();
    // The index picks a font inside a collection. A plain font file has only index 0, so any other
    // index gives -1 there and falls back to the first.
    int offset = stbtt_GetFontOffsetForIndex(data, face);
    if (offset < 0) offset = stbtt_GetFontOffsetForIndex(data, 0); // a file without that regional face
    if (offset < 0 || !stbtt_InitFont(&opened->info, data, offset)) {
        if (_error.empty())
            _error = (boldFile ? _bold : _regular).string() + ": not a font stb_truetype reads";
        return nullptr;
    }
    int lineGap = 0;
    stbtt_GetFontVMetrics(&opened->info, &opened->ascent, &opened->descent, &lineGap);
    return _faces.emplace(key, std::move(opened)).first->second.get();
}

// Glyph 0 is the font's "missing" glyph. Only the regular weight is asked, whatever weight is
// drawn later.
bool StbGlyphSource::Provides(int face, char32_t codepoint) {
    Face* opened = FaceFor(face, false);
    return opened != nullptr && opened->Glyph(codepoint) != 0;
}

// Measures from the advances and kerning alone, without rasterising. Ink reaching past the pen's
// end is not counted, so Render's picture can be wider.
int StbGlyphSource::Width(const FontRequest& font, std::string_view text) {
    if (text.empty()) return 0;
    Face* face = FaceFor(font.face, font.bold);
    if (!face) return 0;
    std::vector<int> run;
    for (const char32_t cp : Codepoints(text))
        run.push_back(face->Glyph(cp));
    const float scale = stbtt_ScaleForMappingEmToPixels(&face->info, static_cast<float>(font.pixelSize));
    const float pen = face->Pens(run, scale).back();
    // The added pixel matches the column by which Render widens thickened text.
    return static_cast<int>(std::lround(pen)) + (face->thicken ? 1 : 0);
}

// Lays the glyphs out first to learn the run's extent, then rasterises each into one shared
// coverage picture, thickens it if needed and finally grows the outline. An unusable font or empty
// text gives an empty result.
GlyphCoverage StbGlyphSource::Render(const FontRequest& font, int outline, std::string_view text) {
    Face* face = FaceFor(font.face, font.bold);
    if (!face || text.empty()) return {};
    std::vector<int> run;
    for (const char32_t cp : Codepoints(text))
        run.push_back(face->Glyph(cp));
    // The pixel size sets the em square, not the line height, so the picture is usually taller
    // than pixelSize.
    const float scale = stbtt_ScaleForMappingEmToPixels(&face->info, static_cast<float>(font.pixelSize));
    const std::vector<float> pens = face->Pens(run, scale);
    const int baseline = static_cast<int>(std::ceil(static_cast<float>(face->ascent) * scale));
    const int height = static_cast<int>(std::ceil(static_cast<float>(face->ascent - face->descent) * scale));
    // Each glyph's box at its pen position, then the run's extent: the pen's end, and any ink past it.
    struct Box {
        int x0, y0, x1, y1;
        float shift;
    };
    std::vector<Box> boxes(run.size());
    // Starts at the pen's origin and only moves left, for a glyph whose ink begins before it.
    int minX = 0;
    int maxX = static_cast<int>(std::ceil(pens.back()));
    for (std::size_t i = 0; i < run.size(); ++i) {
        Box& box = boxes[i];
        // The pen is split into whole pixels and a fraction: 12.75 gives a box computed at shift
        // 0.75 and then moved by 12. The same shift must be used for rasterising, or the bitmap
        // would not fit its box.
        const float whole = std::floor(pens[i]);
        box.shift = pens[i] - whole;
        stbtt_GetGlyphBitmapBoxSubpixel(&face->info, run[i], scale, scale, box.shift, 0.0f, &box.x0, &box.y0,
                                        &box.x1, &box.y1);
        box.x0 += static_cast<int>(whole);
        box.x1 += static_cast<int>(whole);
        // A space has no ink and leaves the extent alone; its advance is already in the pen
        // positions.
        if (box.x1 > box.x0) {
            minX = std::min(minX, box.x0);
            maxX = std::max(maxX, box.x1);
        }
    }
    GlyphCoverage fill;
    fill.width = maxX - minX + (face->thicken ? 1 : 0);
    fill.height = std::max(1, height);
    if (fill.width <= 0) return {};
    fill.alpha.assign(static_cast<std::size_t>(fill.width) * static_cast<std::size_t>(fill.height), 0);
    std::vector<unsigned char> glyph;
    for (std::size_t i = 0; i < run.size(); ++i) {
        const Box& box = boxes[i];
        const int w = box.x1 - box.x0;
        const int h = box.y1 - box.y0;
        if (w <= 0 || h <= 0) continue;
        glyph.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
        stbtt_MakeGlyphBitmapSubpixel(&face->info, glyph.data(), w, h, w, scale, scale, box.shift, 0.0f,
                                      run[i]);
        // Neighbours that touch keep the darker pixel, so an overlap does not show as a seam.
        for (int y = 0; y < h; ++y) {
            // The box's y0 is relative to the baseline and negative above it. Ink beyond the
            // font's ascent or descent is cut off here.
            const int ty = baseline + box.y0 + y;
            if (ty < 0 || ty >= fill.height) continue;
            for (int x = 0; x < w; ++x) {
                // No range check is needed across, since minX and maxX were taken over these same
                // boxes.
                const int tx = box.x0 - minX + x;
                std::uint8_t& dst =
                    fill.alpha[static_cast<std::size_t>(ty) * static_cast<std::size_t>(fill.width) +
                               static_cast<std::size_t>(tx)];
                dst = std::max(dst, glyph[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                          static_cast<std::size_t>(x)]);
            }
        }
    }
    if (face->thicken) {
        for (int y = 0; y < fill.height; ++y) {
            std::uint8_t* row =
                fill.alpha.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(fill.width);
            // Goes right to left so that each pixel reads its left neighbour before that one
            // changes: 0 200 0 0 becomes 0 200 200 0. The other way round, the ink would smear to
            // the end of the row.
            for (int x = fill.width - 1; x > 0; --x)
                row[x] = std::max(row[x], row[x - 1]);
        }
    }
    // With an outline, the picture is 2 * outline larger each way than the plain fill of the same
    // text, so the two line up only when shifted by `outline`.
    return outline > 0 ? Grow(fill, outline) : fill;
}

} // namespace Engine
