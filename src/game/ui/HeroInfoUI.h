// The hero screen ("HeroInfo" of "SceneMain", shown while no battle runs): attack and hit points, the
// equipped weapon and armour, and the two stat upgrades bought with gold. MainHeroInfoUI is the small
// header with gold and diamonds.
#pragma once

#include "engine/object/Component.h"
#include "game/screens/UIBase.h"
#include "tables/EStat.h"

#include <cstdint>

namespace Engine {
class Button;
class ImageView;
class Text;
} // namespace Engine

namespace Varnel {

class HeroInfoUI : public UIBase {
public:
    static constexpr const char* kElement = "HeroInfo";
    static constexpr const char* kCategory = "SceneMain";

    Engine::Button* _atkBtn = nullptr;
    Engine::Button* _hpBtn = nullptr;
    Engine::Text* atkBtnText = nullptr;
    Engine::Text* hpBtnText = nullptr;
    Engine::Text* atkcost = nullptr;
    Engine::Text* hpcost = nullptr;
    Engine::ImageView* _weaponImg = nullptr;
    Engine::ImageView* _armorImg = nullptr;
    Engine::Text* _weaopnLevel = nullptr;
    Engine::Text* _armorLevel = nullptr;
    // The card the main screen lifts above the banner with its own content.
    Engine::Node* card = nullptr;
    Engine::Text* mainText = nullptr;

    void Init() override;
    void DoRefreshText();
    void DoRefresh() {}

    // level x 1000 without overflow: a level past what 32 bits can price costs the most they hold.
    static std::int64_t UpgradePrice(int level);

private:
    void OnUpgrade(EStat stat);
    void DrawEquipment(std::int64_t invenID, Engine::ImageView* image, Engine::Text* level);
};

class MainHeroInfoUI : public Engine::Component {
public:
    Engine::Text* _goldText = nullptr;
    Engine::Text* _diamondText = nullptr;
    // Reports a stage clear; only debug builds lay it out.
    Engine::Button* _testBtn = nullptr;

protected:
    void Start() override;
};

} // namespace Varnel
