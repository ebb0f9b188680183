#include "ContactSheet.h"

#include "engine/anim/ParticleSystem.h"
#include "engine/assets/AssetPack.h"
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/Skeleton.h"
#include "platform/image/PngFile.h"
#include "platform/sdl/SoftwareCanvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace AssetGen {

namespace fs = std::filesystem;
using namespace Engine;

namespace {

constexpr int kPageWidth = 1080;
constexpr int kPageHeight = 1920;
constexpr int kPagesPerRow = 4;
constexpr std::array<const char*, 5> kAnimations = {"Idle", "Walk", "Attack", "GetHit", "Death"};

const Color kPaper{206, 226, 232, 255};
const Color kInk{40, 44, 60, 255};

TextStyle Label(float size = 26.0f, EHAlign align = EHAlign::Center) {
    TextStyle style;
    style.size = size;
    style.color = kInk;
    style.hAlign = align;
    style.wrap = false;
    return style;
}

struct Bounds {
    float minX = std::numeric_limits<float>::max(), minY = std::numeric_limits<float>::max();
    float maxX = std::numeric_limits<float>::lowest(), maxY = std::numeric_limits<float>::lowest();
    void Add(Vec2 p) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    bool Empty() const { return minX > maxX; }
};

// Setup-pose extent of a skeleton in its own (y-up) space: what its quads cover.
Bounds SkeletonBounds(const SkeletonAsset& asset) {
    Skeleton skeleton(asset.data, asset.atlas);
    skeleton.SetToSetupPose();
    skeleton.UpdateWorldTransform();
    DrawList list;
    skeleton.Draw(list, Affine{});
    Bounds bounds;
    for (const auto& command : list.Commands()) {
        if (const auto* quad = std::get_if<DrawQuad>(&command)) {
            for (const Vec2& corner : quad->corners)
                bounds.Add(corner);
        }
    }
    return bounds;
}

// One frame of `animation` at `time`, drawn with the skeleton's origin at `feet`, facing `flip` (monsters
// face the hero, to the left).
void DrawUnitFrame(DrawList& list, const SkeletonAsset& asset, const std::string& animation, bool loop, float time,
                   Vec2 feet, float scale, bool flip) {
    Skeleton skeleton(asset.data, asset.atlas);
    skeleton.SetToSetupPose();
    AnimationState state(asset.data);
    if (!state.SetAnimation(0, animation, loop)) return;
    // Small steps, so completions are delivered the way the frame loop delivers them.
    float left = time;
    while (left > 0.0f) {
        const float step = std::min(left, 1.0f / 60.0f);
        state.Update(step);
        left -= step;
    }
    state.Apply(skeleton);
    list.FillRect({feet.x - 120 * scale, feet.y - 2, 240 * scale, 4}, Color{0, 0, 0, 40});
    const Affine toScreen{flip ? -scale : scale, 0, 0, -scale, feet.x, feet.y};
    skeleton.Draw(list, toScreen);
}

class Sheet {
public:
    explicit Sheet(std::ostream& log) : _log(log) {}

    bool Open(const fs::path& packDir) {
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

    void Units() {
        const AssetPack& unit = *_packs["unit"];
        constexpr float kCellW = kPageWidth / 5.0f;
        constexpr float kCellH = 190.0f;
        std::vector<std::pair<std::string, std::shared_ptr<const SkeletonAsset>>> skeletons;
        std::map<std::string, float> fits;
        for (const auto& entry : unit.Entries()) {
            if (entry.type != EAssetType::Skeleton) continue;
            auto asset = unit.GetSkeleton(entry.name);
            if (!asset) {
                _log << "contact sheet: " << asset.Error() << "\n";
                continue;
            }
            const Bounds b = SkeletonBounds(*asset);
            const float tall = b.Empty() ? 1.0f : std::max(1.0f, b.maxY);
            const float wide = b.Empty() ? 1.0f : std::max(1.0f, std::max(std::abs(b.minX), std::abs(b.maxX)) * 2.0f);
            fits[entry.name] = std::min({0.8f, (kCellH - 40.0f) / tall, (kCellW - 20.0f) / wide});
            skeletons.emplace_back(entry.name, asset.Ptr());
        }
        constexpr float kBlock = 44.0f + 3 * kCellH;
        const int perPage = static_cast<int>(kPageHeight / kBlock);
        for (std::size_t first = 0; first < skeletons.size(); first += perPage) {
            DrawList list;
            list.Clear(kPaper);
            for (int row = 0; row < perPage && first + row < skeletons.size(); ++row) {
                const auto& [name, asset] = skeletons[first + row];
                const float top = row * kBlock;
                list.FillRect({0, top, kPageWidth, 40}, Color{170, 196, 206, 255});
                const float scale = fits[name];
                list.Text(name + (name == "hero" ? "  (faces right)" : "  (faces left, as in battle)") + "  at " +
                              std::to_string(static_cast<int>(std::lround(scale * 100))) + "%",
                          {12, top, 900, 40}, Label(26, EHAlign::Left));
                for (std::size_t a = 0; a < kAnimations.size(); ++a) {
                    const Animation* animation = asset->data->FindAnimation(kAnimations[a]);
                    const float x = kCellW * a;
                    list.Text(kAnimations[a], {x, top + 40, kCellW, 24}, Label(20));
                    if (!animation) {
                        list.Text("MISSING", {x, top + 80, kCellW, 40}, Label(30));
                        continue;
                    }
                    const bool loop = a < 2;
                    const float d = animation->duration;
                    const std::array<float, 3> times = loop ? std::array<float, 3>{0.0f, d / 3, 2 * d / 3}
                                                            : std::array<float, 3>{d * 0.3f, d * 0.65f, d};
                    for (int f = 0; f < 3; ++f) {
                        const Vec2 feet{x + kCellW / 2, top + 44 + kCellH * (f + 1) - 14};
                        DrawUnitFrame(list, *asset, kAnimations[a], loop, times[f], feet, scale, name != "hero");
                    }
                }
            }
            AddPage(list);
        }
    }

    void Pictures() {
        const AssetPack& items = *_packs["items"];
        struct Picture {
            std::string label;
            Sprite sprite;
        };
        std::vector<Picture> pictures;
        for (const auto& entry : items.Entries()) {
            if (entry.type == EAssetType::Sprite) {
                if (auto sprite = items.GetSprite(entry.name)) pictures.push_back({entry.name, *sprite});
            } else if (entry.type == EAssetType::Atlas) {
                auto atlas = items.GetAtlas(entry.name);
                if (!atlas) continue;
                for (const auto& region : atlas->Regions())
                    pictures.push_back({entry.name + "/" + region.name, atlas->GetSprite(region.name)});
            }
        }
        constexpr float kCell = 180.0f;
        constexpr int kColumns = static_cast<int>(kPageWidth / kCell);
        constexpr int kRows = static_cast<int>(kPageHeight / (kCell + 10));
        for (std::size_t first = 0; first < pictures.size(); first += kColumns * kRows) {
            DrawList list;
            list.Clear(kPaper);
            for (std::size_t i = first; i < pictures.size() && i < first + kColumns * kRows; ++i) {
                const int index = static_cast<int>(i - first);
                const float x = (index % kColumns) * kCell, y = (index / kColumns) * (kCell + 10);
                const Sprite& sprite = pictures[i].sprite;
                const Vec2 size = sprite.Size();
                const float fit = std::min({1.0f, (kCell - 16) / size.x, (kCell - 40) / size.y});
                const Rect dest{x + (kCell - size.x * fit) / 2, y + 6 + (kCell - 40 - size.y * fit) / 2,
                                size.x * fit, size.y * fit};
                list.OutlineRect({x + 2, y + 2, kCell - 4, kCell + 6}, Color{150, 176, 186, 255}, 2);
                list.Image(sprite.image, sprite.Region(), dest, Color::White());
                list.Text(pictures[i].label, {x, y + kCell - 30, kCell, 30}, Label(15));
            }
            AddPage(list);
        }
    }

    void Effects() {
        const AssetPack& particle = *_packs["particle"];
        std::vector<std::string> names;
        for (const auto& entry : particle.Entries())
            if (entry.type == EAssetType::Effect) names.push_back(entry.name);
        constexpr float kCell = 360.0f;
        constexpr int kColumns = 3;
        constexpr int kRows = 5;
        for (std::size_t first = 0; first < names.size(); first += kColumns * kRows) {
            DrawList list;
            list.Clear(Color{40, 46, 66, 255});
            for (std::size_t i = first; i < names.size() && i < first + kColumns * kRows; ++i) {
                const int index = static_cast<int>(i - first);
                const float x = (index % kColumns) * kCell, y = (index / kColumns) * (kCell + 24);
                auto effect = particle.GetEffect(names[i]);
                if (!effect) continue;
                std::vector<Sprite> sprites;
                for (const auto& emitter : effect->emitters) {
                    auto sprite = particle.GetSprite(emitter.sprite);
                    sprites.push_back(sprite ? *sprite : Sprite{});
                }
                ParticleSystem system;
                system.SetEffect(effect.Ptr(), sprites);
                system.Play();
                // Mid-play: a third of the way through its emission, or its particles' lives.
                const float at = std::max(0.2f, std::min(effect->duration, effect->Lifetime()) * 0.35f);
                for (float t = 0; t < at; t += 1.0f / 60.0f)
                    system.Simulate(1.0f / 60.0f);
                list.FillRect({x + 4, y + 4, kCell - 8, kCell - 8}, Color{56, 64, 90, 255});
                const float unit = EffectScale(names[i]);
                DrawContext context{list, Affine{unit, 0, 0, -unit, x + kCell / 2, y + kCell / 2}};
                system.Draw(context);
                TextStyle style = Label(20);
                style.color = Color{230, 236, 255, 255};
                list.Text(names[i], {x, y + kCell - 8, kCell, 30}, style);
            }
            AddPage(list);
        }
    }

    void Backgrounds() {
        const AssetPack& background = *_packs["background"];
        std::vector<std::pair<std::string, Sprite>> pictures;
        for (const auto& entry : background.Entries()) {
            if (auto sprite = background.GetSprite(entry.name)) pictures.emplace_back(entry.name, *sprite);
        }
        constexpr float kW = kPageWidth / 3.0f;
        constexpr float kH = kW * 16.0f / 9.0f;
        for (std::size_t first = 0; first < pictures.size(); first += 6) {
            DrawList list;
            list.Clear(kPaper);
            for (std::size_t i = first; i < pictures.size() && i < first + 6; ++i) {
                const int index = static_cast<int>(i - first);
                const float x = (index % 3) * kW, y = (index / 3) * (kH + 40);
                // Stage pictures stand over the battle sky (neutral tint), as in the game.
                const Color sky{122, 151, 159, 255};
                list.Quad(DrawQuad{nullptr, {}, {Vec2{x, y}, Vec2{x + kW, y}, Vec2{x + kW, y + kH}, Vec2{x, y + kH}},
                                   {Color{200, 228, 240, 255}, Color{200, 228, 240, 255}, sky, sky}});
                list.Image(pictures[i].second.image, pictures[i].second.Region(), {x, y, kW, kH}, Color::White());
                const Vec2 size = pictures[i].second.Size();
                list.Text(pictures[i].first + " " + std::to_string(static_cast<int>(size.x)) + "x" +
                              std::to_string(static_cast<int>(size.y)),
                          {x, y + kH, kW, 36}, Label(22));
            }
            AddPage(list);
        }
    }

    bool Write(const fs::path& sheet) {
        if (_pages.empty()) return false;
        std::string error;
        // Pages of an earlier, longer sheet would mislead.
        std::error_code ec;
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
        const int columns = std::min<int>(kPagesPerRow, static_cast<int>(_pages.size()));
        const int rows = static_cast<int>((_pages.size() + kPagesPerRow - 1) / kPagesPerRow);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(columns * halfW) * rows * halfH * 4, 255);
        const std::size_t stride = static_cast<std::size_t>(columns) * halfW * 4;
        for (std::size_t p = 0; p < _pages.size(); ++p) {
            const auto& src = _pages[p]->Pixels();
            const int ox = static_cast<int>(p % kPagesPerRow) * halfW, oy = static_cast<int>(p / kPagesPerRow) * halfH;
            for (int y = 0; y < halfH; ++y) {
                for (int x = 0; x < halfW; ++x) {
                    for (int c = 0; c < 4; ++c) {
                        int sum = 0;
                        for (int dy = 0; dy < 2; ++dy)
                            for (int dx = 0; dx < 2; ++dx)
                                sum += src[(static_cast<std::size_t>(2 * y + dy) * kPageWidth + 2 * x + dx) * 4 + c];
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

private:
    // Effects are made in the units of what they are attached to: the battle field (100 art pixels a
    // unit), the result screen (150 canvas pixels a unit) or a UI image (canvas pixels).
    static float EffectScale(const std::string& name) {
        if (name == "Winner_Effect") return 150.0f * 0.5f; // the result screen at half size
        if (name == "SuccessUpgrade") return 1.0f;         // canvas pixels
        return 100.0f;
    }

    void AddPage(const DrawList& list) {
        _pages.push_back(_canvas->Render(list));
    }

    std::ostream& _log;
    std::map<std::string, std::unique_ptr<AssetPack>> _packs;
    std::unique_ptr<SoftwareCanvas> _canvas;
    std::vector<std::shared_ptr<Image>> _pages;
};

} // namespace

bool WriteContactSheet(const fs::path& packDir, const fs::path& sheet, std::ostream& log) {
    Sheet contact(log);
    if (!contact.Open(packDir)) return false;
    contact.Units();
    contact.Pictures();
    contact.Effects();
    contact.Backgrounds();
    std::error_code ec;
    fs::create_directories(sheet.parent_path(), ec);
    return contact.Write(sheet);
}

} // namespace AssetGen
