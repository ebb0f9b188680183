// The contact sheet's pages and the drawing they share; each group of pages is in a file of its own
// (ContactSheetUnits, ContactSheetArt, ContactSheetSkin, ContactSheetTexts).
#pragma once

#include "ContactSheet.h"
#include "engine/assets/AssetPack.h"
#include "engine/render/DrawList.h"
#include "tables/TableManager.h"

#include <array>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Engine {
class SoftwareCanvas;
}

namespace AssetGen::Contact {

using namespace Engine;

inline constexpr int kPageWidth = 1080;
inline constexpr int kPageHeight = 1920;
inline constexpr int kPagesPerRow = 4;
inline constexpr std::array<const char*, 5> kAnimations = {"Idle", "Walk", "Attack", "GetHit", "Death"};

inline const Color kPaper{206, 226, 232, 255};
inline const Color kInk{40, 44, 60, 255};

TextStyle Label(float size = 26.0f, EHAlign align = EHAlign::Center);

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

void AddQuads(Bounds& bounds, const DrawList& list);

// Extent of a skeleton in its own (y-up) space over the setup pose and every pose of the battle animations
// (a lying Death pose is wider than a standing one).
Bounds SkeletonBounds(const SkeletonAsset& asset);

// One frame of `animation` at `time`, drawn with the skeleton's origin at `feet`, facing `flip` (monsters
// face the hero, to the left).
void DrawUnitFrame(DrawList& list, const SkeletonAsset& asset, const std::string& animation, bool loop,
                   float time, Vec2 feet, float scale, bool flip, const std::string& weapon = {},
                   bool shadow = true);

// How the battle field frames the scenery (the battle's layout): the camera's half-height in world units,
// the picture's centre, the sky quad under it, the units' feet, and the sky's neutral and top colours.
inline constexpr float kCameraHalfHeight = 5.0f;
inline constexpr Vec2 kPictureCentre{0.0f, -6.0f}; // where the picture's pivot goes
inline constexpr Vec2 kSkyCentre{0.0f, 8.0f};      // in the picture's own (scaled) space
inline constexpr Vec2 kSkySize{14.0f, 22.0f};
inline constexpr Vec2 kHeroFeet{-1.8f, 0.5f};
inline constexpr Vec2 kEnemyFeet{1.8f, 0.5f};
inline const Color kCameraBack{24, 20, 34, 255};
inline const Color kSkyHigh{40, 44, 70, 255};
inline constexpr std::array<Color, 5> kSkyTints{Color{122, 151, 159, 255}, Color{0, 0, 0, 255},
                                                Color{175, 125, 90, 255}, Color{120, 150, 100, 255},
                                                Color{255, 100, 130, 255}};

std::string ReadText(const std::filesystem::path& file);

// A sprite drawn nine-sliced into `dest`: the corners keep their size, the edges and the centre stretch.
void DrawSliced(DrawList& list, const Sprite& sprite, Rect dest, float left, float top, float right,
                float bottom, float cornerScale = 1.0f);

// The sheet being drawn: one page per group, written out at the end.
class Sheet {
public:
    explicit Sheet(std::ostream& log);
    ~Sheet();

    bool Open(const SheetOptions& options);
    void Units();
    void Pictures();
    void Effects();
    void Backgrounds();
    // The hero holding each weapon row's picture (the weapon slot follows the equipped weapon's tablekey).
    void HeroWeapons();
    // The skin as screens use it: a popup with a title, stretched buttons, a slot grid with rarity frames,
    // bars, toggles and badges, every stretchable sprite cut by the borders the "UI_Skin" template gives.
    void Skin();
    // Each stage as the battle field frames it: the tinted sky, the picture fitted to the width, the hero
    // and the stage's last-floor monster, on a 9:16 phone, a tall 9:20 one and a wide 3:4 tablet.
    void BattleViews();
    void Icon();
    // Every term in the four languages, each drawn with the face the game uses for its language.
    void Texts();
    bool Write(const std::filesystem::path& sheet);

private:
    // The six tables, loaded once from assets/tables; null when there is no assets folder or they fail.
    const Varnel::TableSet* Tables();
    // Effects are made in the units of what they are attached to: the battle field (100 art pixels a
    // unit), the result screen (150 canvas pixels a unit) or a UI image (canvas pixels).
    static float EffectScale(const std::string& name);
    void AddPage(const DrawList& list);

    std::ostream& _log;
    SheetOptions _options;
    std::map<std::string, std::unique_ptr<AssetPack>> _packs;
    std::unique_ptr<SoftwareCanvas> _canvas;
    std::unique_ptr<Varnel::TableSet> _tables;
    bool _tablesTried = false;
    std::vector<std::shared_ptr<Image>> _pages;
};

} // namespace AssetGen::Contact
