// The contact sheet: opening the packs, the drawing the pages share, and writing the pages out.
#include "ContactSheet.h"

#include "ContactSheetPages.h"
#include "engine/assets/AssetPack.h"
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/Skeleton.h"
#include "platform/image/PngFile.h"
#include "platform/raster/SoftwareCanvas.h"
#include "tables/TableLoadError.h"
#include "tables/TableManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace AssetGen {

namespace fs = std::filesystem;

namespace Contact {

// Wrapping is off so that a caption stays on one line. A caller that needs another colour changes
// it on the returned copy, as the effect pages do.
TextStyle Label(float size, EHAlign align) {
    TextStyle style;
    style.size = size;
    style.color = kInk;
    style.hAlign = align;
    style.wrap = false;
    return style;
}

// Only quads widen the bounds; other commands in the list are passed over. A list without quads
// leaves new bounds Empty().
void AddQuads(Bounds& bounds, const DrawList& list) {
    for (const auto& command : list.Commands()) {
        if (const auto* quad = std::get_if<DrawQuad>(&command)) {
            for (const Vec2& corner : quad->corners)
                bounds.Add(corner);
        }
    }
}

// The skeleton is posed and drawn into throwaway lists, and the corners of their quads are
// measured. Each animation is sampled at nine moments, both ends included: one of 0.8 s is read
// every 0.1 s, so the final pose of Death counts too.
Bounds SkeletonBounds(const SkeletonAsset& asset) {
    Bounds bounds;
    Skeleton skeleton(asset.data, asset.atlas);
    skeleton.SetToSetupPose();
    skeleton.UpdateWorldTransform();
    DrawList setup;
    skeleton.Draw(setup, Affine{});
    AddQuads(bounds, setup);
    for (const char* name : kAnimations) {
        const Animation* animation = asset.data->FindAnimation(name);
        // A skeleton without this animation is still measured by its setup pose and the animations
        // it does have.
        if (animation == nullptr) continue;
        for (int step = 0; step <= 8; ++step) {
            // Each sample starts from the setup pose, not from whatever the previous sample left
            // behind.
            skeleton.SetToSetupPose();
            animation->Apply(skeleton, animation->duration * static_cast<float>(step) / 8.0f);
            skeleton.UpdateWorldTransform();
            DrawList list;
            skeleton.Draw(list, Affine{});
            AddQuads(bounds, list);
        }
    }
    return bounds;
}

// Builds a fresh skeleton and state for each call, so frames don't influence one another. If the
// animation can't be set, the function returns before drawing anything, the shadow included.
void DrawUnitFrame(DrawList& list, const SkeletonAsset& asset, const std::string& animation, bool loop,
                   float time, Vec2 feet, float scale, bool flip, const std::string& weapon, bool shadow) {
    Skeleton skeleton(asset.data, asset.atlas);
    skeleton.SetToSetupPose();
    if (!weapon.empty()) skeleton.SetSlotRegion("weapon", weapon);
    AnimationState state(asset.data);
    if (!state.SetAnimation(0, animation, loop)) return;
    // Small steps, so completions are delivered the way the frame loop delivers them.
    float left = time;
    // The last step is cut to what remains, so the steps add up to the requested time: 0.04 s runs
    // as two steps of 1/60 and one of about 0.0067. At time 0 there is no update and the starting
    // pose is applied.
    while (left > 0.0f) {
        const float step = std::min(left, 1.0f / 60.0f);
        state.Update(step);
        left -= step;
    }
    state.Apply(skeleton);
    // Added before the skeleton so that it lies beneath the feet. Its width follows the scale, but
    // it stays 4 pixels high.
    if (shadow) list.FillRect({feet.x - 120 * scale, feet.y - 2, 240 * scale, 4}, Color{0, 0, 0, 40});
    // The negative y scale turns the skeleton's upward axis into the page's downward one, and flip
    // mirrors x around the feet. At scale 0.5 with feet at (100, 200), the point (10, 40) lands on
    // (105, 180), or on (95, 180) when flipped.
    const Affine toScreen{flip ? -scale : scale, 0, 0, -scale, feet.x, feet.y};
    skeleton.Draw(list, toScreen);
}

// Binary mode keeps the bytes as they are in the file. A file that can't be opened gives an empty
// string, the same as an empty file.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// The borders are in source pixels. cornerScale changes only their size in the destination, never
// where the sprite is cut.
void DrawSliced(DrawList& list, const Sprite& sprite, Rect dest, float left, float top, float right,
                float bottom, float cornerScale) {
    const Rect src = sprite.Region();
    // Four cut positions per axis bound three columns and three rows. A 100 wide source with
    // borders of 20 is cut at 0, 20, 80 and 100; drawn at x 50, 300 wide, with cornerScale 0.5,
    // the cuts land on 50, 60, 340 and 350.
    const std::array<float, 4> sx{src.x, src.x + left, src.x + src.width - right, src.x + src.width};
    const std::array<float, 4> sy{src.y, src.y + top, src.y + src.height - bottom, src.y + src.height};
    const std::array<float, 4> dx{dest.x, dest.x + left * cornerScale,
                                  dest.x + dest.width - right * cornerScale, dest.x + dest.width};
    const std::array<float, 4> dy{dest.y, dest.y + top * cornerScale,
                                  dest.y + dest.height - bottom * cornerScale, dest.y + dest.height};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const Rect from{sx[column], sy[row], sx[column + 1] - sx[column], sy[row + 1] - sy[row]};
            const Rect to{dx[column], dy[row], dx[column + 1] - dx[column], dy[row + 1] - dy[row]};
            // A zero border makes an empty strip, so with all borders zero only the centre is left
            // and the whole sprite stretches. A destination narrower than its two corners gives a
            // negative middle, which is dropped too.
            if (from.width > 0 && from.height > 0 && to.width > 0 && to.height > 0)
                list.Image(sprite.image, from, to, Color::White());
        }
    }
}

Sheet::Sheet(std::ostream& log) : _log(log) {}

// Defined here because the header only forward-declares SoftwareCanvas, and destroying the
// unique_ptr needs the complete type.
Sheet::~Sheet() = default;

// Must succeed before any page is drawn: the page methods dereference their packs and AddPage the
// canvas without checking for null.
bool Sheet::Open(const SheetOptions& options) {
    _options = options;
    const fs::path& packDir = options.packs;
    for (const char* name : {"unit", "items", "particle", "background"}) {
        std::string error;
        auto pack = AssetPack::Open(packDir / (std::string(name) + ".pack"), error);
        if (!pack) {
            _log << "contact sheet: " << error << "\n";
            return false;
        }
        _packs[name] = std::move(pack);
    }
    std::string error;
    _canvas = SoftwareCanvas::Create(kPageWidth, kPageHeight, error);
    if (!_canvas) {
        _log << "contact sheet: " << error << "\n";
        return false;
    }
    return true;
}

// Writes the full pages first, then the reduced overview. With no pages it returns before touching
// the folder.
bool Sheet::Write(const fs::path& sheet) {
    if (_pages.empty()) return false;
    std::string error;
    // Pages of an earlier, longer sheet would mislead.
    std::error_code ec;
    // Matches by prefix alone: for contact.png, any entry starting with "contact-page" goes. If
    // the folder can't be listed, the error code overload gives an empty loop instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(sheet.parent_path(), ec)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind(sheet.stem().string() + "-page", 0) == 0) fs::remove(entry.path(), ec);
    }
    for (std::size_t i = 0; i < _pages.size(); ++i) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "-page%02zu.png", i + 1);
        const fs::path page = sheet.parent_path() / (sheet.stem().string() + suffix);
        if (!WritePngFile(page, *_pages[i], error)) {
            _log << "contact sheet: " << error << "\n";
            return false;
        }
    }
    // The whole sheet at half size: pages in rows of four.
    const int halfW = kPageWidth / 2, halfH = kPageHeight / 2;
    // Ten pages give four columns and three rows; three pages give three columns and one row, so a
    // short sheet isn't padded to full width.
    const int columns = std::min<int>(kPagesPerRow, static_cast<int>(_pages.size()));
    const int rows = static_cast<int>((_pages.size() + kPagesPerRow - 1) / kPagesPerRow);
    // Filled with 255, so places in the last row without a page stay opaque white.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(columns * halfW) * rows * halfH * 4, 255);
    const std::size_t stride = static_cast<std::size_t>(columns) * halfW * 4;
    for (std::size_t p = 0; p < _pages.size(); ++p) {
        const auto& src = _pages[p]->Pixels();
        // Page index 5 goes to column 1, row 1, which starts at pixel (540, 960).
        const int ox = static_cast<int>(p % kPagesPerRow) * halfW,
                  oy = static_cast<int>(p / kPagesPerRow) * halfH;
        for (int y = 0; y < halfH; ++y) {
            for (int x = 0; x < halfW; ++x) {
                // Each output channel is the mean of a 2x2 block, rounded down: 10, 20, 30 and 41
                // give 25. The indexing relies on every page having the canvas size set in Open,
                // and both page sides must be even for the blocks to cover it.
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                            sum +=
                                src[(static_cast<std::size_t>(2 * y + dy) * kPageWidth + 2 * x + dx) * 4 + c];
                    pixels[(oy + y) * stride + (ox + x) * 4 + c] = static_cast<std::uint8_t>(sum / 4);
                }
            }
        }
    }
    Image whole(columns * halfW, rows * halfH, std::move(pixels), "contact sheet");
    if (!WritePngFile(sheet, whole, error)) {
        _log << "contact sheet: " << error << "\n";
        return false;
    }
    _log << "contact sheet: " << sheet.string() << " (" << _pages.size() << " pages)\n";
    return true;
}

// The flag is set before loading, so a failure is logged once and later callers get null without
// another attempt.
const Varnel::TableSet* Sheet::Tables() {
    if (_tablesTried) return _tables.get();
    _tablesTried = true;
    if (_options.assets.empty()) return nullptr;
    // Held locally until Load succeeds, so a partly loaded set never reaches the pages.
    auto tables = std::make_unique<Varnel::TableSet>();
    try {
        tables->Load(_options.assets / "tables");
    } catch (const Varnel::TableLoadError& e) {
        _log << "contact sheet: tables: " << e.what() << "\n";
        return nullptr;
    }
    _tables = std::move(tables);
    return _tables.get();
}

// Returns page pixels per effect unit, chosen by exact name; any other name counts as a battle
// field effect.
float Sheet::EffectScale(const std::string& name) {
    if (name == "Winner_Effect") return 150.0f * 0.5f; // the result screen at half size
    if (name == "SuccessUpgrade") return 1.0f;         // canvas pixels
    return 100.0f;
}

// Rendered at once, so the caller's list is free afterwards. The order of these calls sets the
// page numbers.
void Sheet::AddPage(const DrawList& list) {
    _pages.push_back(_canvas->Render(list));
}

} // namespace Contact

// The order of the calls below is the order of the pages. The folder is created only before
// writing, and its error code is not checked here.
bool WriteContactSheet(const SheetOptions& options, const fs::path& sheet, std::ostream& log) {
    Contact::Sheet contact(log);
    if (!contact.Open(options)) return false;
    contact.Units();
    contact.HeroWeapons();
    contact.Pictures();
    contact.Skin();
    contact.Effects();
    contact.Backgrounds();
    contact.BattleViews();
    contact.Icon();
    contact.Texts();
    std::error_code ec;
    fs::create_directories(sheet.parent_path(), ec);
    return contact.Write(sheet);
}

} // namespace AssetGen
