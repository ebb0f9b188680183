// Contact sheet pages: every unit in its battle animations, and the hero with every weapon.
#include "ContactSheetPages.h"
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace AssetGen::Contact {

namespace fs = std::filesystem;

// Works in two passes. The first loads and measures each skeleton, filling the maps by entry name;
// the second lays out blocks of a title band, one column per animation and three sampled frames
// down each column. Scale and offsets are fixed per unit, so frames of one unit can be compared
// with each other.
void Sheet::Units() {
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
        // A skeleton that fails to load is logged and left out, and the rest are still drawn.
        if (!asset) {
            _log << "contact sheet: " << asset.Error() << "\n";
            continue;
        }
        const Bounds b = SkeletonBounds(*asset);
        // A lying Death pose reaches a little below the feet.
        const float below = b.Empty() ? 0.0f : std::max(0.0f, -b.minY);
        // The floor of 1 keeps the divisions below finite for a flat or empty extent.
        const float tall = b.Empty() ? 1.0f : std::max(1.0f, b.maxY + below);
        const float wide = b.Empty() ? 1.0f : std::max(1.0f, b.maxX - b.minX);
        // The tighter of height and width decides, capped at 0.8. A figure 300 tall gets at most
        // (190 - 40) / 300 = 0.5.
        fits[entry.name] = std::min({0.8f, (kCellH - 40.0f) / tall, (kCellW - 16.0f) / wide});
        const float middle = b.Empty() ? 0.0f : (b.minX + b.maxX) / 2.0f;
        // Units other than the hero are drawn mirrored, so their middle changes sign. An extent
        // from -40 to 100 has its middle at 30, or at -30 once flipped. This test must agree with
        // the flip flag passed to DrawUnitFrame below.
        centres[entry.name] = entry.name == "hero" ? middle : -middle;
        lifts[entry.name] = below;
        skeletons.emplace_back(entry.name, asset.Ptr());
    }
    constexpr float kBlock = 44.0f + 3 * kCellH;
    // A block is 44 + 3 * 190 = 614 high. The page must hold at least one, because this count is
    // also the step of the page loop.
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
                // A missing animation is marked in its own column, so the gap shows on the sheet
                // and the other columns still appear.
                if (!animation) {
                    list.Text("MISSING", {x, top + 80, kCellW, 40}, Label(30));
                    continue;
                }
                // The first two names in kAnimations are treated as loops and the others as
                // one-shots, so the order of that list matters here.
                const bool loop = a < 2;
                const float d = animation->duration;
                // A loop's end matches its start, so it is sampled at 0, 1/3 and 2/3. A one-shot
                // includes its final pose. For a duration of 1.2 that is 0, 0.4, 0.8 against 0.36,
                // 0.78, 1.2.
                const std::array<float, 3> times = loop ? std::array<float, 3>{0.0f, d / 3, 2 * d / 3}
                                                        : std::array<float, 3>{d * 0.3f, d * 0.65f, d};
                for (int f = 0; f < 3; ++f) {
                    // Moves the feet so that the extent, not the root, is centred in the cell, and
                    // raises them by whatever reaches below. In the first frame the lowest point
                    // sits at top + 226 and the highest no further up than top + 76, clear of the
                    // animation name that ends at top + 64.
                    const Vec2 feet{x + kCellW / 2 - centres[name] * scale,
                                    top + 44 + kCellH * (f + 1) - 8 - lifts[name] * scale};
                    DrawUnitFrame(list, *asset, kAnimations[a], loop, times[f], feet, scale, name != "hero");
                }
            }
        }
        AddPage(list);
    }
}

// Collects weapon sprites by joining the item and equipment tables, then draws a row for each with
// its atlas picture and three poses. Without a hero, tables or weapons no page is added.
void Sheet::HeroWeapons() {
    const auto hero = _packs["unit"]->GetSkeleton("hero");
    if (!hero) return;
    const Varnel::TableSet* tables = Tables();
    std::vector<std::pair<std::string, std::string>> weapons; // region, caption
    if (tables != nullptr && tables->ItemTable && tables->EquipTable) {
        for (const auto& row : tables->ItemTable->Values()) {
            if (row->type != Varnel::EItemType::Item) continue;
            // Both tables share the same key, and an item with no equipment row is passed over.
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
    // One scale serves all rows, so weapon sizes compare directly. It leaves 270 of the 340 for
    // the body: a hero 360 tall is drawn at 0.75, and the 0.9 cap applies up to a height of 300.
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
        // A region missing from the atlas drops just the framed picture; the poses are still
        // drawn.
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
            // Looping is off for Attack alone, the pose sampled at its full duration. The region
            // name that picked the picture also names the weapon for the hero to hold.
            DrawUnitFrame(list, *hero, poses[k].first, k != 1, poses[k].second, feet, scale, false,
                          weapons[i].first);
        }
    }
    AddPage(list);
}

} // namespace AssetGen::Contact
