// The shop tab: a grid of rows exchanging diamonds for gold, a rewarded video for gold, and the
// 80-diamond draw of one random item; with the row's confirmation popup and the draw's result popup.
#pragma once

#include "core/Observable.h"
#include "engine/object/Component.h"
#include "game/screens/IScrollViewItem.h"
#include "game/screens/UIBase.h"
#include "tables/ItemTable.h"
#include "tables/ShopTable.h"

#include <cstdint>
#include <memory>

namespace Engine {
class Button;
class ImageView;
class Node;
class Text;
struct PointerEventData;
} // namespace Engine

namespace Varnel {

class OnClickAction;
class RewardAds;
namespace UI::ScrollView {
class InfiniteGridScrollView;
}

using ShopRow = std::shared_ptr<const ShopTable::Data>;

class ShopView : public Engine::Component {
public:
    static constexpr int kDrawPrice = 80;
    static constexpr int kInventoryLimit = 20;

    UI::ScrollView::InfiniteGridScrollView* scrollView = nullptr;
    Engine::Button* goldAds = nullptr;
    Engine::Text* goldAdsText = nullptr;
    Engine::Button* gachaBtn = nullptr;
    int itemsize = 250;
    Engine::Node* rectTransform = nullptr;
    RewardAds* rewardAds = nullptr;

    // floor(width / itemsize), never below one column.
    static int ColumnCount(float width, int itemsize);
    // max(800, 200 x max(atk, hp)), in 64 bits.
    static std::int64_t GoldAdsAmount(int atk, int hp);
    void OnGacha();

protected:
    void Start() override;
    void OnEnable() override;

private:
    void Refresh();
    bool _started = false;
};

class ShopPrefab : public Engine::Component, public UI::ScrollView::IScrollViewItem {
public:
    Core::Observable<ShopRow> ShopData;
    Engine::ImageView* background = nullptr;
    Engine::ImageView* shopImg = nullptr;
    Engine::Text* name = nullptr;
    Engine::Text* cost = nullptr;
    Engine::Node* diamondImg = nullptr;
    OnClickAction* clickAction = nullptr;

    void Init() override;
    void SetData(const UI::ScrollView::ScrollData& item) override;
    void OnClick(const Engine::PointerEventData& data);

private:
    void Draw(const ShopRow& row);
};

class ShopDetailItem : public UIBase {
public:
    static constexpr const char* kElement = "ShopDetailItem";

    Core::Observable<ShopRow> ShopData;
    Engine::Button* buyBtn = nullptr;
    Engine::Text* mainText = nullptr;
    Engine::ImageView* itemImg = nullptr;

    void Init() override;

private:
    void OnBuy();
};

class GachaResultUI : public UIBase {
public:
    static constexpr const char* kElement = "GachaResult";

    Core::Observable<std::shared_ptr<ItemTable::Data>> ItemInfo;
    Engine::ImageView* itemImg = nullptr;
    Engine::Text* itemText = nullptr;

    void Init() override;
};

class GachaUI : public UIBase {};

// The translation of a shop row's name term.
std::string GetName(const ShopTable::Data& row);

} // namespace Varnel
