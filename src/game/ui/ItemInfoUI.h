// The item detail ("ItemInfo" of "SceneMain"): an owned item's picture, rarity letter and stats, with
// equip and sell. Both go to the backend; the screens redraw from the replies.
#pragma once

#include "core/Observable.h"
#include "game/screens/UIBase.h"
#include "tables/ItemTable.h"

#include <cstdint>
#include <memory>

namespace Engine {
class Button;
class ImageView;
class Text;
} // namespace Engine

namespace Varnel {

class ItemInfoUI : public UIBase {
public:
    static constexpr const char* kElement = "ItemInfo";
    static constexpr const char* kCategory = "SceneMain";

    Core::Observable<std::shared_ptr<ItemTable::Data>> ItemInfo;
    Engine::ImageView* itemImg = nullptr;
    Engine::Text* mainText = nullptr;
    Engine::Text* gradeTxt = nullptr;
    Engine::Button* equipBtn = nullptr;
    Engine::Button* sellBtn = nullptr;
    // Combines the item with the first matching one the player owns; its caption shows the price.
    Engine::Button* combineBtn = nullptr;
    Engine::Text* combineTxt = nullptr;

    // Gold a combine of two items of owned level `grade` costs (the backend's price).
    static std::int64_t CombinePrice(int grade);
    static constexpr std::int64_t kCombineGold = 500;

    void Init() override;

private:
    void Draw(const std::shared_ptr<ItemTable::Data>& item);
    void OnEquip();
    void OnSell();
    void OnCombine();
    // The first other owned item this one can be combined with; null when there is none.
    std::shared_ptr<ItemTable::Data> CombinePartner() const;
    // Closes the detail, but only while it is the top of the history: a late reply must not close
    // whatever was opened over it, nor ask to quit.
    static void BackIfOnTop();
};

} // namespace Varnel
