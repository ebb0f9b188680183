#include "ContactSheet.h"

#include "engine/anim/ParticleSystem.h"
#include "engine/assets/AssetPack.h"
#include "engine/services/Localization.h"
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

void AddQuads(Bounds& bounds, const DrawList& list) {
    for (const auto& command : list.Commands()) {
        if (const auto* quad = std::get_if<DrawQuad>(&command)) {
            for (const Vec2& corner : quad->corners)
                bounds.Add(corner);
        }
    }
}

// Extent of a skeleton in its own (y-up) space over the setup pose and every pose of the battle animations
// (a lying Death pose is wider than a standing one).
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
        if (animation == nullptr) continue;
        for (int step = 0; step <= 8; ++step) {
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

// One frame of `animation` at `time`, drawn with the skeleton's origin at `feet`, facing `flip` (monsters
// face the hero, to the left).
void DrawUnitFrame(DrawList& list, const SkeletonAsset& asset, const std::string& animation, bool loop,
                   float time, Vec2 feet, float scale, bool flip, const std::string& weapon = {},
                   bool shadow = true) {
    Skeleton skeleton(asset.data, asset.atlas);
    skeleton.SetToSetupPose();
    if (!weapon.empty()) skeleton.SetSlotRegion("weapon", weapon);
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
    if (shadow) list.FillRect({feet.x - 120 * scale, feet.y - 2, 240 * scale, 4}, Color{0, 0, 0, 40});
    const Affine toScreen{flip ? -scale : scale, 0, 0, -scale, feet.x, feet.y};
    skeleton.Draw(list, toScreen);
}

// How the battle field frames the scenery (the battle's layout): the camera's half-height in world units,
// the picture's centre, the sky quad under it, the units' feet, and the sky's neutral and top colours.
constexpr float kCameraHalfHeight = 5.0f;
constexpr Vec2 kPictureCentre{0.0f, -6.0f}; // where the picture's pivot goes
constexpr Vec2 kSkyCentre{0.0f, 8.0f};      // in the picture's own (scaled) space
constexpr Vec2 kSkySize{14.0f, 22.0f};
constexpr Vec2 kHeroFeet{-1.8f, 0.5f};
constexpr Vec2 kEnemyFeet{1.8f, 0.5f};
const Color kCameraBack{24, 20, 34, 255};
const Color kSkyHigh{40, 44, 70, 255};
constexpr std::array<Color, 5> kSkyTints{Color{122, 151, 159, 255}, Color{0, 0, 0, 255},
                                         Color{175, 125, 90, 255}, Color{120, 150, 100, 255},
                                         Color{255, 100, 130, 255}};

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// A sprite drawn nine-sliced into `dest`: the corners keep their size, the edges and the centre stretch.
void DrawSliced(DrawList& list, const Sprite& sprite, Rect dest, float left, float top, float right,
                float bottom, float cornerScale = 1.0f) {
    const Rect src = sprite.Region();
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
            if (from.width > 0 && from.height > 0 && to.width > 0 && to.height > 0)
                list.Image(sprite.image, from, to, Color::White());
        }
    }
}

class Sheet {
public:
    explicit Sheet(std::ostream& log) : _log(log) {}

    bool Open(const SheetOptions& options) {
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

    void Units() {
        const AssetPack& unit = *_packs["unit"];
        constexpr float kCellW = kPageWidth / 5.0f;
        constexpr float kCellH = 190.0f;
        std::vector<std::pair<std::string, std::shared_ptr<const SkeletonAsset>>> skeletons;
        std::map<std::string, float> fits;
        std::map<std::string, float> centres; // horizontal middle of the extent, facing as drawn
        std::map<std::string, float> lifts;   // how far the extent reaches below the feet
        for (const auto& entry : unit.Entries()) {
            if (entry.type != EAssetType::Skeleton) continue;
            auto asset = unit.GetSkeleton(entry.name);
            if (!asset) {
                _log << "contact sheet: " << asset.Error() << "\n";
                continue;
            }
            const Bounds b = SkeletonBounds(*asset);
            // A lying Death pose reaches a little below the feet.
            const float below = b.Empty() ? 0.0f : std::max(0.0f, -b.minY);
            const float tall = b.Empty() ? 1.0f : std::max(1.0f, b.maxY + below);
            const float wide = b.Empty() ? 1.0f : std::max(1.0f, b.maxX - b.minX);
            fits[entry.name] = std::min({0.8f, (kCellH - 40.0f) / tall, (kCellW - 16.0f) / wide});
            const float middle = b.Empty() ? 0.0f : (b.minX + b.maxX) / 2.0f;
            centres[entry.name] = entry.name == "hero" ? middle : -middle;
            lifts[entry.name] = below;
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
                list.Text(name + (name == "hero" ? "  (faces right)" : "  (faces left, as in battle)") +
                              "  at " + std::to_string(static_cast<int>(std::lround(scale * 100))) + "%",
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
                        const Vec2 feet{x + kCellW / 2 - centres[name] * scale,
                                        top + 44 + kCellH * (f + 1) - 8 - lifts[name] * scale};
                        DrawUnitFrame(list, *asset, kAnimations[a], loop, times[f], feet, scale,
                                      name != "hero");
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
                list.Quad(DrawQuad{nullptr,
                                   {},
                                   {Vec2{x, y}, Vec2{x + kW, y}, Vec2{x + kW, y + kH}, Vec2{x, y + kH}},
                                   {Color{200, 228, 240, 255}, Color{200, 228, 240, 255}, sky, sky}});
                list.Image(pictures[i].second.image, pictures[i].second.Region(), {x, y, kW, kH},
                           Color::White());
                const Vec2 size = pictures[i].second.Size();
                list.Text(pictures[i].first + " " + std::to_string(static_cast<int>(size.x)) + "x" +
                              std::to_string(static_cast<int>(size.y)),
                          {x, y + kH, kW, 36}, Label(22));
            }
            AddPage(list);
        }
    }

    // The hero holding each weapon row's picture (the weapon slot follows the equipped weapon's tablekey).
    void HeroWeapons() {
        const auto hero = _packs["unit"]->GetSkeleton("hero");
        if (!hero) return;
        const Varnel::TableSet* tables = Tables();
        std::vector<std::pair<std::string, std::string>> weapons; // region, caption
        if (tables != nullptr && tables->ItemTable && tables->EquipTable) {
            for (const auto& row : tables->ItemTable->Values()) {
                if (row->type != Varnel::EItemType::Item) continue;
                const auto equip = tables->EquipTable->Get(row->tablekey);
                if (equip && equip->type == Varnel::EEquipType::Weapon)
                    weapons.emplace_back(row->spritename, row->name + " (tablekey " +
                                                              std::to_string(row->tablekey) + ", " +
                                                              row->spritename + ")");
            }
        }
        if (weapons.empty()) return;
        const Bounds b = SkeletonBounds(*hero);
        constexpr float kRowH = 340.0f;
        const float scale = std::min(0.9f, (kRowH - 70.0f) / std::max(1.0f, b.maxY));
        DrawList list;
        list.Clear(kPaper);
        list.FillRect({0, 0, kPageWidth, 40}, Color{170, 196, 206, 255});
        list.Text("hero with every weapon: Idle, Attack (strike), Walk", {12, 0, 900, 40},
                  Label(26, EHAlign::Left));
        const AssetPack& items = *_packs["items"];
        for (std::size_t i = 0; i < weapons.size() && i < 5; ++i) {
            const float top = 44 + kRowH * static_cast<float>(i);
            list.Text(weapons[i].second, {12, top, 900, 30}, Label(22, EHAlign::Left));
            if (auto picture = items.GetAtlasSprite("items", weapons[i].first)) {
                list.OutlineRect({20, top + 60, 200, 200}, Color{150, 176, 186, 255}, 2);
                list.Image(picture->image, picture->Region(), {36, top + 76, 168, 168}, Color::White());
            }
            const Animation* attack = hero->data->FindAnimation("Attack");
            const std::array<std::pair<const char*, float>, 3> poses{
                std::pair{"Idle", 0.0f}, std::pair{"Attack", attack ? attack->duration : 0.0f},
                std::pair{"Walk", 0.2f}};
            for (std::size_t k = 0; k < poses.size(); ++k) {
                const Vec2 feet{360.0f + 260.0f * static_cast<float>(k), top + kRowH - 24};
                DrawUnitFrame(list, *hero, poses[k].first, k != 1, poses[k].second, feet, scale, false,
                              weapons[i].first);
            }
        }
        AddPage(list);
    }

    // The skin as screens use it: a popup with a title, stretched buttons, a slot grid with rarity frames,
    // bars, toggles and badges, every stretchable sprite cut by the borders the "UI_Skin" template gives.
    void Skin() {
        const AssetPack& items = *_packs["items"];
        const auto skin = items.GetTemplate("UI_Skin");
        if (!skin) return;
        std::map<std::string, std::array<float, 4>> borders; // left, top, right, bottom
        for (const auto& child : skin->children) {
            const auto slice = child.components.find("Slice");
            if (slice == child.components.end()) continue;
            std::array<float, 4> b{};
            // The component is flat JSON: {"left": n, "top": n, "right": n, "bottom": n}.
            const std::array<const char*, 4> keys{"\"left\"", "\"top\"", "\"right\"", "\"bottom\""};
            for (std::size_t k = 0; k < keys.size(); ++k) {
                const auto at = slice->second.find(keys[k]);
                if (at != std::string::npos)
                    b[k] = std::strtof(slice->second.c_str() + slice->second.find(':', at) + 1, nullptr);
            }
            borders[child.name] = b;
        }
        auto sliced = [&](DrawList& list, const std::string& name, Rect dest, float corner = 1.0f) {
            const auto sprite = items.GetSprite(name);
            if (!sprite) return;
            const auto b = borders.count(name) ? borders[name] : std::array<float, 4>{0, 0, 0, 0};
            DrawSliced(list, *sprite, dest, b[0], b[1], b[2], b[3], corner);
        };
        auto plain = [&](DrawList& list, const std::string& name, Rect dest) {
            const auto slash = name.find('/');
            const auto sprite = slash == std::string::npos
                                    ? items.GetSprite(name)
                                    : items.GetAtlasSprite(name.substr(0, slash), name.substr(slash + 1));
            if (sprite) list.Image(sprite->image, sprite->Region(), dest, Color::White());
        };
        auto label = [&](DrawList& list, const std::string& text, Rect box, float size, Color color) {
            TextStyle style = Label(size);
            style.color = color;
            list.Text(text, box, style);
        };
        const Color white{255, 255, 255, 255};
        DrawList list;
        list.Clear(Color{60, 70, 110, 255});
        // Top bar: goods counters on dark panels.
        sliced(list, "UI_Panel_Dark", {20, 20, 1040, 120});
        const std::array<std::pair<const char*, const char*>, 3> goods{
            std::pair{"UI/gold", "128,500"}, std::pair{"UI/diamond", "1,240"}, std::pair{"UI/ticket", "7"}};
        for (std::size_t i = 0; i < goods.size(); ++i) {
            const float x = 50 + 340.0f * static_cast<float>(i);
            sliced(list, "UI_Slot", {x, 40, 300, 80}, 0.5f);
            plain(list, goods[i].first, {x + 10, 46, 68, 68});
            label(list, goods[i].second, {x + 80, 40, 210, 80}, 40, white);
        }
        // A popup with a title, a text, an item slot row and two buttons.
        sliced(list, "UI_Dim", {0, 170, 1080, 1140});
        sliced(list, "UI_Popup", {90, 220, 900, 820});
        sliced(list, "UI_Tab_Selected", {290, 190, 500, 100});
        label(list, "Item details", {290, 190, 500, 100}, 48, kInk);
        const std::array<const char*, 5> rarities{"D", "C", "B", "A", "S"};
        const std::array<const char*, 5> swords{"items/sword_d", "items/sword_c", "items/sword_b",
                                                "items/sword_a", "items/sword_s"};
        for (std::size_t i = 0; i < 5; ++i) {
            const float x = 130 + 166.0f * static_cast<float>(i);
            sliced(list, std::string("UI_Frame_") + rarities[i], {x, 330, 150, 150}, 0.6f);
            plain(list, swords[i], {x + 15, 345, 120, 120});
        }
        plain(list, "UI_Badge_New", {130 + 166 * 4 + 80, 316, 80, 40});
        sliced(list, "UI_Bar_Back", {140, 520, 800, 44});
        sliced(list, "UI_Bar_HP", {140, 520, 560, 44});
        sliced(list, "UI_Bar_Back", {140, 590, 800, 44});
        sliced(list, "UI_Bar_Gold", {140, 590, 320, 44});
        plain(list, "UI/icon_atk", {150, 660, 60, 60});
        label(list, "ATK 128   HP 2,400", {220, 660, 600, 60}, 40, kInk);
        const std::array<std::pair<const char*, const char*>, 3> buttons{
            std::pair{"UI_Button_Green", "Equip"}, std::pair{"UI_Button_Red", "Sell"},
            std::pair{"UI_Button_Grey", "Locked"}};
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const Rect r{140 + 280.0f * static_cast<float>(i), 760, 250, 120};
            sliced(list, buttons[i].first, r);
            label(list, buttons[i].second, {r.x, r.y - 6, r.width, r.height}, 44, white);
        }
        sliced(list, "UI_Button_Blue", {140, 910, 380, 110});
        label(list, "Watch a video", {140, 904, 380, 110}, 40, white);
        sliced(list, "UI_Button_Orange", {560, 910, 380, 110});
        plain(list, "UI/diamond", {590, 930, 60, 60});
        label(list, "80  Draw", {640, 904, 280, 110}, 40, white);
        // Settings rows: toggles and checks on a light panel.
        sliced(list, "UI_Panel", {40, 1340, 1000, 300});
        plain(list, "UI/icon_sound_on", {80, 1380, 80, 80});
        label(list, "Sound", {180, 1380, 400, 80}, 44, kInk);
        plain(list, "UI_Toggle_On", {820, 1385, 160, 70});
        plain(list, "UI/icon_language", {80, 1500, 80, 80});
        label(list, "한국어 · English · Русский · 繁體中文", {180, 1500, 640, 80}, 34, kInk);
        plain(list, "UI_Check_On", {880, 1505, 70, 70});
        // Toast, spinner and the tab bar at the bottom.
        sliced(list, "UI_Toast", {240, 1660, 600, 90});
        label(list, "The next stage is open!", {240, 1660, 600, 90}, 36, white);
        plain(list, "UI_Spinner", {60, 1670, 80, 80});
        const std::array<const char*, 5> tabs{"UI/tab_stage", "UI/tab_infinity", "UI/tab_inventory",
                                              "UI/tab_shop", "UI/tab_settings"};
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            const Rect r{10 + 212.0f * static_cast<float>(i), 1770, 206, 150};
            sliced(list, i == 2 ? "UI_Tab_Selected" : "UI_Tab", r, 0.8f);
            plain(list, tabs[i], {r.x + 53, r.y + 20, 100, 100});
        }
        plain(list, "UI_Badge", {10 + 212 * 3 + 150, 1776, 40, 40});
        AddPage(list);
    }

    // Each stage as the battle field frames it: the tinted sky, the picture fitted to the width, the hero
    // and the stage's last-floor monster, on a 9:16 phone, a tall 9:20 one and a wide 3:4 tablet.
    void BattleViews() {
        const AssetPack& background = *_packs["background"];
        const AssetPack& unit = *_packs["unit"];
        const Varnel::TableSet* tables = Tables();
        std::array<std::string, 5> bosses{"slime", "slime", "slime", "slime", "slime"};
        if (tables != nullptr && tables->StageTable && tables->ItemTable) {
            for (const auto& row : tables->StageTable->Values()) {
                if (row->floor != 10 || row->stage < 0 || row->stage >= 5) continue;
                if (const auto item = tables->ItemTable->Get(row->monster))
                    bosses[static_cast<std::size_t>(row->stage)] = item->spritename;
            }
        }
        auto view = [&](DrawList& list, int stage, Rect cell, const char* caption) {
            const auto picture = background.GetSprite("stage" + std::to_string(stage + 1));
            if (!picture) return;
            list.PushClip(cell);
            const float ppu = cell.height / (2 * kCameraHalfHeight);
            const float visibleWidth = cell.width / ppu;
            const Vec2 pictureWorld = picture->Size() / picture->pixelsPerUnit;
            const float s = visibleWidth / pictureWorld.x;
            auto toPage = [&](Vec2 world) {
                return Vec2{cell.x + cell.width / 2 + world.x * ppu,
                            cell.y + cell.height / 2 - world.y * ppu};
            };
            list.FillRect(cell, kCameraBack);
            const Vec2 skyCentre{kPictureCentre.x + kSkyCentre.x * s, kPictureCentre.y + kSkyCentre.y * s};
            const Vec2 skyTop = toPage({skyCentre.x - kSkySize.x * s / 2, skyCentre.y + kSkySize.y * s / 2});
            const Vec2 skyBottom =
                toPage({skyCentre.x + kSkySize.x * s / 2, skyCentre.y - kSkySize.y * s / 2});
            const Color low = kSkyTints[static_cast<std::size_t>(stage)];
            list.Quad(DrawQuad{nullptr,
                               {},
                               {skyTop, Vec2{skyBottom.x, skyTop.y}, skyBottom, Vec2{skyTop.x, skyBottom.y}},
                               {kSkyHigh, kSkyHigh, low, low}});
            // The picture hangs from its pivot (measured from its top-left) at the picture point.
            const Vec2 pTop = toPage({kPictureCentre.x - pictureWorld.x * s * picture->pivot.x,
                                      kPictureCentre.y + pictureWorld.y * s * picture->pivot.y});
            list.Image(picture->image, picture->Region(),
                       {pTop.x, pTop.y, pictureWorld.x * s * ppu, pictureWorld.y * s * ppu}, Color::White());
            const auto hero = unit.GetSkeleton("hero");
            const auto boss = unit.GetSkeleton(bosses[static_cast<std::size_t>(stage)]);
            // At the skeleton's own scale, as the battle draws it (bosses are bigger).
            if (hero)
                DrawUnitFrame(list, *hero, "Idle", true, 0.0f, toPage(kHeroFeet), hero->data->Scale() * ppu,
                              false, {}, false);
            if (boss)
                DrawUnitFrame(list, *boss, "Idle", true, 0.0f, toPage(kEnemyFeet), boss->data->Scale() * ppu,
                              true, {}, false);
            list.PopClip();
            list.Text(caption, {cell.x, cell.y + cell.height, cell.width, 30}, Label(20));
        };
        {
            DrawList list;
            list.Clear(kPaper);
            constexpr float kW = kPageWidth / 3.0f - 12, kH = kW * 16.0f / 9.0f;
            for (int stage = 0; stage < 5; ++stage) {
                const Rect cell{6 + (kW + 12) * static_cast<float>(stage % 3),
                                6 + (kH + 40) * static_cast<float>(stage / 3), kW, kH};
                view(list, stage, cell, ("stage" + std::to_string(stage + 1) + " in battle, 9:16").c_str());
            }
            const float tallW = kH * 9.0f / 20.0f;
            view(list, 0, {6 + (kW + 12) * 2 + (kW - tallW) / 2, 6 + kH + 40, tallW, kH},
                 "stage1, tall 9:20");
            AddPage(list);
        }
        {
            DrawList list;
            list.Clear(kPaper);
            constexpr float kW = kPageWidth / 2.0f - 12, kH = kW * 4.0f / 3.0f;
            for (int stage = 0; stage < 4; ++stage) {
                const Rect cell{6 + (kW + 12) * static_cast<float>(stage % 2),
                                6 + (kH + 40) * static_cast<float>(stage / 2), kW, kH};
                view(list, stage + 1, cell,
                     ("stage" + std::to_string(stage + 2) + " in battle, wide 3:4").c_str());
            }
            AddPage(list);
        }
    }

    void Icon() {
        if (_options.icon.empty()) return;
        std::string error;
        const auto icon = ReadPngFile(_options.icon, error);
        if (!icon) {
            _log << "contact sheet: " << error << "\n";
            return;
        }
        DrawList list;
        list.Clear(kPaper);
        list.FillRect({0, 0, kPageWidth, 40}, Color{170, 196, 206, 255});
        list.Text("application icon", {12, 0, 900, 40}, Label(26, EHAlign::Left));
        const Rect whole{0, 0, static_cast<float>(icon->Width()), static_cast<float>(icon->Height())};
        list.Image(icon, whole, {284, 80, 512, 512}, Color::White());
        float x = 120;
        for (float size : {192.0f, 144.0f, 96.0f, 72.0f, 48.0f}) {
            list.Image(icon, whole, {x, 700 + (192 - size), size, size}, Color::White());
            list.Text(std::to_string(static_cast<int>(size)), {x, 900, size, 30}, Label(20));
            x += size + 60;
        }
        // On a launcher's dark and light wallpapers.
        list.FillRect({0, 1000, kPageWidth / 2, 400}, Color{30, 34, 48, 255});
        list.FillRect({kPageWidth / 2, 1000, kPageWidth / 2, 400}, Color{236, 240, 244, 255});
        for (int side = 0; side < 2; ++side) {
            const float ox = side * kPageWidth / 2.0f;
            list.Image(icon, whole, {ox + 190, 1090, 160, 160}, Color::White());
            TextStyle style = Label(28);
            style.color = side == 0 ? Color{240, 240, 250, 255} : kInk;
            list.Text("Floorbreaker", {ox + 70, 1270, 400, 40}, style);
        }
        AddPage(list);
    }

    // Every term in the four languages, each drawn with the face the game uses for its language.
    void Texts() {
        if (_options.assets.empty()) return;
        std::vector<std::vector<std::string>> rows;
        std::string error;
        if (!ParseCsv(ReadText(_options.assets / "localization" / "terms.csv"), rows, error) ||
            rows.size() < 2) {
            _log << "contact sheet: terms.csv: " << error << "\n";
            return;
        }
        constexpr std::array<ETextLanguage, 4> kFaces{ETextLanguage::Default, ETextLanguage::Korean,
                                                      ETextLanguage::Default,
                                                      ETextLanguage::ChineseTraditional};
        constexpr float kKeyW = 216.0f, kColW = (kPageWidth - kKeyW) / 4.0f, kRowH = 60.0f;
        const int perPage = static_cast<int>((kPageHeight - 40) / kRowH);
        for (std::size_t first = 1; first < rows.size(); first += static_cast<std::size_t>(perPage)) {
            DrawList list;
            list.Clear(kPaper);
            for (std::size_t c = 0; c < 5; ++c) {
                const float x = c == 0 ? 0 : kKeyW + kColW * static_cast<float>(c - 1);
                list.FillRect({x, 0, c == 0 ? kKeyW : kColW, 40}, Color{170, 196, 206, 255});
                list.Text(rows[0][c], {x + 4, 0, (c == 0 ? kKeyW : kColW) - 8, 40}, Label(20, EHAlign::Left));
            }
            for (std::size_t r = first; r < rows.size() && r < first + static_cast<std::size_t>(perPage);
                 ++r) {
                const float y = 40 + kRowH * static_cast<float>(r - first);
                if ((r - first) % 2 == 1) list.FillRect({0, y, kPageWidth, kRowH}, Color{192, 214, 222, 255});
                const auto& row = rows[r];
                list.Text(row[0], {4, y, kKeyW - 8, kRowH}, Label(14, EHAlign::Left));
                for (std::size_t c = 1; c < row.size() && c < 5; ++c) {
                    TextStyle style = Label(15, EHAlign::Left);
                    style.wrap = true;
                    style.language = kFaces[c - 1];
                    list.Text(row[c], {kKeyW + kColW * static_cast<float>(c - 1) + 4, y, kColW - 8, kRowH},
                              style);
                }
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
            const int ox = static_cast<int>(p % kPagesPerRow) * halfW,
                      oy = static_cast<int>(p / kPagesPerRow) * halfH;
            for (int y = 0; y < halfH; ++y) {
                for (int x = 0; x < halfW; ++x) {
                    for (int c = 0; c < 4; ++c) {
                        int sum = 0;
                        for (int dy = 0; dy < 2; ++dy)
                            for (int dx = 0; dx < 2; ++dx)
                                sum +=
                                    src[(static_cast<std::size_t>(2 * y + dy) * kPageWidth + 2 * x + dx) * 4 +
                                        c];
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
    // The six tables, loaded once from assets/tables; null when there is no assets folder or they fail.
    const Varnel::TableSet* Tables() {
        if (_tablesTried) return _tables.get();
        _tablesTried = true;
        if (_options.assets.empty()) return nullptr;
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

    // Effects are made in the units of what they are attached to: the battle field (100 art pixels a
    // unit), the result screen (150 canvas pixels a unit) or a UI image (canvas pixels).
    static float EffectScale(const std::string& name) {
        if (name == "Winner_Effect") return 150.0f * 0.5f; // the result screen at half size
        if (name == "SuccessUpgrade") return 1.0f;         // canvas pixels
        return 100.0f;
    }

    void AddPage(const DrawList& list) { _pages.push_back(_canvas->Render(list)); }

    std::ostream& _log;
    SheetOptions _options;
    std::map<std::string, std::unique_ptr<AssetPack>> _packs;
    std::unique_ptr<SoftwareCanvas> _canvas;
    std::unique_ptr<Varnel::TableSet> _tables;
    bool _tablesTried = false;
    std::vector<std::shared_ptr<Image>> _pages;
};

} // namespace

bool WriteContactSheet(const SheetOptions& options, const fs::path& sheet, std::ostream& log) {
    Sheet contact(log);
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
