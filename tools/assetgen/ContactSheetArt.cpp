// Contact sheet pages: the items pack's pictures, the effects, the backgrounds alone and framed by the battle
// field, and the icon.
#include "ContactSheetPages.h"
#include "engine/anim/ParticleSystem.h"
#include "platform/image/PngFile.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace AssetGen::Contact {

namespace fs = std::filesystem;

// Gathers the pictures first and lays them out afterwards, so the page breaks don't depend on
// which entry a picture came from. Atlas regions are labelled "atlas/region"; a sprite or atlas
// that doesn't load is left out without leaving a gap.
void Sheet::Pictures() {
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
    // The divisions round down: 1080 / 180 gives 6 columns and 1920 / 190 gives 10 rows, so a page
    // holds 60 pictures and 130 pictures take three pages. With none, the loop adds no page.
    constexpr float kCell = 180.0f;
    constexpr int kColumns = static_cast<int>(kPageWidth / kCell);
    constexpr int kRows = static_cast<int>(kPageHeight / (kCell + 10));
    for (std::size_t first = 0; first < pictures.size(); first += kColumns * kRows) {
        DrawList list;
        list.Clear(kPaper);
        for (std::size_t i = first; i < pictures.size() && i < first + kColumns * kRows; ++i) {
            const int index = static_cast<int>(i - first);
            // The remainder picks the column and the whole quotient the row: index 8 is column 2,
            // row 1, at (360, 190).
            const float x = (index % kColumns) * kCell, y = (index / kColumns) * (kCell + 10);
            const Sprite& sprite = pictures[i].sprite;
            const Vec2 size = sprite.Size();
            // Pictures are shrunk to fit a box of 164 by 140 but never enlarged, because of the
            // cap at 1. A 328x140 picture gets 0.5 and is drawn at 164x70, placed 8 pixels from
            // the cell's left and 41 from its top.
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

// Each effect is really simulated up to a moment inside its play and then drawn, since its first
// instant would show little. An effect that doesn't load leaves its cell empty but keeps its place
// in the grid.
void Sheet::Effects() {
    const AssetPack& particle = *_packs["particle"];
    std::vector<std::string> names;
    for (const auto& entry : particle.Entries())
        if (entry.type == EAssetType::Effect) names.push_back(entry.name);
    // Three cells of 360 fill the page width and five rows of 384, the caption strip included,
    // fill its height exactly.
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
            // One sprite per emitter, in the same order. A missing picture still adds an empty
            // Sprite, since skipping it would shift the later sprites onto the wrong emitters.
            for (const auto& emitter : effect->emitters) {
                auto sprite = particle.GetSprite(emitter.sprite);
                sprites.push_back(sprite ? *sprite : Sprite{});
            }
            ParticleSystem system;
            system.SetEffect(effect.Ptr(), sprites);
            system.Play();
            // Mid-play: a third of the way through its emission, or its particles' lives.
            const float at = std::max(0.2f, std::min(effect->duration, effect->Lifetime()) * 0.35f);
            // Advances in fixed frames of 1/60 s rather than one long jump. The moment reached may
            // lie up to about a frame past the target.
            for (float t = 0; t < at; t += 1.0f / 60.0f)
                system.Simulate(1.0f / 60.0f);
            list.FillRect({x + 4, y + 4, kCell - 8, kCell - 8}, Color{56, 64, 90, 255});
            const float unit = EffectScale(names[i]);
            // Puts the effect's origin in the middle of the cell and turns its y axis upward. At
            // 100 pixels a unit, the effect's point (1, 1) is drawn 100 pixels right of the centre
            // and 100 above it.
            DrawContext context{list, Affine{unit, 0, 0, -unit, x + kCell / 2, y + kCell / 2}};
            system.Draw(context);
            TextStyle style = Label(20);
            style.color = Color{230, 236, 255, 255};
            list.Text(names[i], {x, y + kCell - 8, kCell, 30}, style);
        }
        AddPage(list);
    }
}

// Shows each background that resolves as a sprite, six to a page, without the battle's framing;
// BattleViews adds that.
void Sheet::Backgrounds() {
    const AssetPack& background = *_packs["background"];
    std::vector<std::pair<std::string, Sprite>> pictures;
    for (const auto& entry : background.Entries()) {
        if (auto sprite = background.GetSprite(entry.name)) pictures.emplace_back(entry.name, *sprite);
    }
    // Cells are 360 by 640, the shape of a 9:16 phone. Pictures are stretched to this whatever
    // their proportions, which is why the caption gives the real size.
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
            // Added before the picture and over the same area, so it shows only where the picture
            // is transparent. The colours follow the corner order: light for the two top corners,
            // the sky tint for the two bottom ones.
            list.Quad(DrawQuad{nullptr,
                               {},
                               {Vec2{x, y}, Vec2{x + kW, y}, Vec2{x + kW, y + kH}, Vec2{x, y + kH}},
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

// Makes two pages through one shared view: all five stages at 9:16 with stage 1 repeated at 9:20,
// then stages 2 to 5 at 3:4.
void Sheet::BattleViews() {
    const AssetPack& background = *_packs["background"];
    const AssetPack& unit = *_packs["unit"];
    const Varnel::TableSet* tables = Tables();
    // The slimes stand in when the tables are absent or a stage has no matching row, so the views
    // can be drawn without the assets folder.
    std::array<std::string, 5> bosses{"slime", "slime", "slime", "slime", "slime"};
    if (tables != nullptr && tables->StageTable && tables->ItemTable) {
        for (const auto& row : tables->StageTable->Values()) {
            // Only floor 10 rows count. The range check keeps the stage usable as an index into
            // the five bosses; if two rows name the same stage, the later one wins.
            if (row->floor != 10 || row->stage < 0 || row->stage >= 5) continue;
            if (const auto item = tables->ItemTable->Get(row->monster))
                bosses[static_cast<std::size_t>(row->stage)] = item->spritename;
        }
    }
    // The stage is zero-based here, while the sprite names start at 1. Without a picture the cell
    // stays blank, and the return comes before PushClip so that pushes and pops stay paired.
    auto view = [&](DrawList& list, int stage, Rect cell, const char* caption) {
        const auto picture = background.GetSprite("stage" + std::to_string(stage + 1));
        if (!picture) return;
        list.PushClip(cell);
        // The camera shows 10 world units of height in every cell, so only the visible width
        // varies: 5.625 units at 9:16, 4.5 at 9:20 and 7.5 at 3:4.
        const float ppu = cell.height / (2 * kCameraHalfHeight);
        const float visibleWidth = cell.width / ppu;
        const Vec2 pictureWorld = picture->Size() / picture->pixelsPerUnit;
        // Scales the picture until its width equals the visible width: one 11.25 units wide gets
        // 0.5 in a 9:16 cell. The sky below uses the same factor, as its place and size are given
        // in the picture's space.
        const float s = visibleWidth / pictureWorld.x;
        // World (0, 0) is the centre of the cell and y points up. In a 9:16 cell of 348 by about
        // 619 pixels a unit is about 62 pixels, so the hero's feet land some 111 pixels left of
        // the centre and 31 above it.
        auto toPage = [&](Vec2 world) {
            return Vec2{cell.x + cell.width / 2 + world.x * ppu, cell.y + cell.height / 2 - world.y * ppu};
        };
        list.FillRect(cell, kCameraBack);
        const Vec2 skyCentre{kPictureCentre.x + kSkyCentre.x * s, kPictureCentre.y + kSkyCentre.y * s};
        const Vec2 skyTop = toPage({skyCentre.x - kSkySize.x * s / 2, skyCentre.y + kSkySize.y * s / 2});
        const Vec2 skyBottom = toPage({skyCentre.x + kSkySize.x * s / 2, skyCentre.y - kSkySize.y * s / 2});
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
        // The clip ends before the caption, which lies below the cell and would otherwise be cut
        // away.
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
        // The tall view has the same height as the others, so it is only about 278 pixels wide. It
        // is centred in the free sixth place of the grid.
        const float tallW = kH * 9.0f / 20.0f;
        view(list, 0, {6 + (kW + 12) * 2 + (kW - tallW) / 2, 6 + kH + 40, tallW, kH}, "stage1, tall 9:20");
        AddPage(list);
    }
    {
        DrawList list;
        list.Clear(kPaper);
        constexpr float kW = kPageWidth / 2.0f - 12, kH = kW * 4.0f / 3.0f;
        // Four cells of 528 by 704 fit this page, so stage 1 is left out: loop value 0 draws index
        // 1, captioned "stage2".
        for (int stage = 0; stage < 4; ++stage) {
            const Rect cell{6 + (kW + 12) * static_cast<float>(stage % 2),
                            6 + (kH + 40) * static_cast<float>(stage / 2), kW, kH};
            view(list, stage + 1, cell,
                 ("stage" + std::to_string(stage + 2) + " in battle, wide 3:4").c_str());
        }
        AddPage(list);
    }
}

// The icon is optional: without a path there is no page, and an unreadable PNG is logged and
// leaves the page out without failing the sheet.
void Sheet::Icon() {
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
    // The row shares a bottom edge at 892: the 192 icon starts at y 700 and the 48 one at 844.
    // Each step adds the icon's own width plus a gap of 60.
    for (float size : {192.0f, 144.0f, 96.0f, 72.0f, 48.0f}) {
        list.Image(icon, whole, {x, 700 + (192 - size), size, size}, Color::White());
        list.Text(std::to_string(static_cast<int>(size)), {x, 900, size, 30}, Label(20));
        x += size + 60;
    }
    // On a launcher's dark and light wallpapers.
    list.FillRect({0, 1000, kPageWidth / 2, 400}, Color{30, 34, 48, 255});
    list.FillRect({kPageWidth / 2, 1000, kPageWidth / 2, 400}, Color{236, 240, 244, 255});
    // Side 0 is the dark left half and side 1 the light right half. The text colour changes with
    // it to stay readable, and the icon is centred in each 540 pixel half.
    for (int side = 0; side < 2; ++side) {
        const float ox = side * kPageWidth / 2.0f;
        list.Image(icon, whole, {ox + 190, 1090, 160, 160}, Color::White());
        TextStyle style = Label(28);
        style.color = side == 0 ? Color{240, 240, 250, 255} : kInk;
        list.Text("Floorbreaker", {ox + 70, 1270, 400, 40}, style);
    }
    AddPage(list);
}

} // namespace AssetGen::Contact
