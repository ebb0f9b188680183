// The item detail ("ItemInfo" of "SceneMain"): an owned item's picture, rarity letter and stats, with
// equip and sell. Both go to the backend; the screens redraw from the replies.
#pragma once

#include "core/Observable.h"
#include "game/screens/UIBase.h"
#include "tables/ItemTable.h"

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

    void Init() override;

private:
    void Draw(const std::shared_ptr<ItemTable::Data>& item);
    void OnEquip();
    void OnSell();
    // Closes the detail, but only while it is the top of the history: a late reply must not close
    // whatever was opened over it, nor ask to quit.
    static void BackIfOnTop();
};

} // namespace Varnel
