// Contact sheet page: the UI skin stretched as screens use it.
#include "ContactSheetPages.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace AssetGen::Contact {

namespace fs = std::filesystem;

// Lays out one mock screen at fixed page coordinates, painting from back to front, so later calls
// cover earlier ones. Without the template there is no page; a single missing sprite only leaves a
// gap.
void Sheet::Skin() {
    const AssetPack& items = *_packs["items"];
    const auto skin = items.GetTemplate("UI_Skin");
    if (!skin) return;
    // Filled from the template's children. A child without a Slice component gets no entry and is
    // later drawn with zero borders, stretched as a whole.
    std::map<std::string, std::array<float, 4>> borders; // left, top, right, bottom
    for (const auto& child : skin->children) {
        const auto slice = child.components.find("Slice");
        if (slice == child.components.end()) continue;
        std::array<float, 4> b{};
        // The component is flat JSON: {"left": n, "top": n, "right": n, "bottom": n}.
        const std::array<const char*, 4> keys{"\"left\"", "\"top\"", "\"right\"", "\"bottom\""};
        // Searching for the quoted key makes the order of the keys irrelevant, and an absent key
        // leaves its border at 0. strtof skips the space after the colon and stops at the comma,
        // so "left": 24, gives 24. It relies on a colon following each key.
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const auto at = slice->second.find(keys[k]);
            if (at != std::string::npos)
                b[k] = std::strtof(slice->second.c_str() + slice->second.find(':', at) + 1, nullptr);
        }
        borders[child.name] = b;
    }
    // The corner factor shrinks only the drawn corners, so that small boxes aren't filled by them.
    // The count check avoids adding an empty entry for an unknown name.
    auto sliced = [&](DrawList& list, const std::string& name, Rect dest, float corner = 1.0f) {
        const auto sprite = items.GetSprite(name);
        if (!sprite) return;
        const auto b = borders.count(name) ? borders[name] : std::array<float, 4>{0, 0, 0, 0};
        DrawSliced(list, *sprite, dest, b[0], b[1], b[2], b[3], corner);
    };
    // A slash means an atlas region: "UI/gold" is region "gold" of atlas "UI", and a name without
    // one is a sprite of its own. The picture is stretched to the box, so callers must pass
    // matching proportions to avoid distortion.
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
    // The counters start at x 50, 390 and 730, leaving 40 pixels between them.
    for (std::size_t i = 0; i < goods.size(); ++i) {
        const float x = 50 + 340.0f * static_cast<float>(i);
        sliced(list, "UI_Slot", {x, 40, 300, 80}, 0.5f);
        plain(list, goods[i].first, {x + 10, 46, 68, 68});
        label(list, goods[i].second, {x + 80, 40, 210, 80}, 40, white);
    }
    // A popup with a title, a text, an item slot row and two buttons.
    sliced(list, "UI_Dim", {0, 170, 1080, 1140});
    sliced(list, "UI_Popup", {90, 220, 900, 820});
    // Spans y 190 to 290 while the popup starts at 220, so it has to come after the popup to
    // overlap its top edge.
    sliced(list, "UI_Tab_Selected", {290, 190, 500, 100});
    label(list, "Item details", {290, 190, 500, 100}, 48, kInk);
    const std::array<const char*, 5> rarities{"D", "C", "B", "A", "S"};
    const std::array<const char*, 5> swords{"items/sword_d", "items/sword_c", "items/sword_b",
                                            "items/sword_a", "items/sword_s"};
    // The last frame ends at 794 + 150 = 944, inside the popup's right edge at 990. Each sword is
    // inset by 15 to leave the rarity frame visible.
    for (std::size_t i = 0; i < 5; ++i) {
        const float x = 130 + 166.0f * static_cast<float>(i);
        sliced(list, std::string("UI_Frame_") + rarities[i], {x, 330, 150, 150}, 0.6f);
        plain(list, swords[i], {x + 15, 345, 120, 120});
    }
    // Repeats the x formula for the fifth slot, so it must change with the slot spacing. It
    // reaches 954, 10 pixels past that slot's frame.
    plain(list, "UI_Badge_New", {130 + 166 * 4 + 80, 316, 80, 40});
    // Each fill goes over its back from the same left edge, and its width shows the level: 560 of
    // 800 is 70%, and 320 of 800 below is 40%.
    sliced(list, "UI_Bar_Back", {140, 520, 800, 44});
    sliced(list, "UI_Bar_HP", {140, 520, 560, 44});
    sliced(list, "UI_Bar_Back", {140, 590, 800, 44});
    sliced(list, "UI_Bar_Gold", {140, 590, 320, 44});
    plain(list, "UI/icon_atk", {150, 660, 60, 60});
    label(list, "ATK 128   HP 2,400", {220, 660, 600, 60}, 40, kInk);
    const std::array<std::pair<const char*, const char*>, 3> buttons{std::pair{"UI_Button_Green", "Equip"},
                                                                     std::pair{"UI_Button_Red", "Sell"},
                                                                     std::pair{"UI_Button_Grey", "Locked"}};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const Rect r{140 + 280.0f * static_cast<float>(i), 760, 250, 120};
        sliced(list, buttons[i].first, r);
        // The label box sits 6 pixels higher than the button; the blue and orange buttons below
        // use the same offset, 904 against 910.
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
    // Tabs are 206 wide in steps of 212, so the fifth ends at 1064 and the row meets the page's
    // bottom edge at 1920. Index 2 is shown as the selected tab.
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        const Rect r{10 + 212.0f * static_cast<float>(i), 1770, 206, 150};
        sliced(list, i == 2 ? "UI_Tab_Selected" : "UI_Tab", r, 0.8f);
        plain(list, tabs[i], {r.x + 53, r.y + 20, 100, 100});
    }
    // Sits on the fourth tab, index 3, near its right edge. It comes after the loop, or the tab
    // would cover it.
    plain(list, "UI_Badge", {10 + 212 * 3 + 150, 1776, 40, 40});
    AddPage(list);
}

} // namespace AssetGen::Contact
